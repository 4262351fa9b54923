// The live screen's pairs: the progress page while they are read, their exchanges, and the steps
// when an end begins (pending pairs take over, the hammer side's power play).

#include "screens/game/game_screen.h"

#include "l10n/app_locale.h"
#include "models/dm_power_play.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "screens/game/live_board.h"
#include "tutorial/tutorial_controller.h"
#include "ui/after_next_frame.h"
#include "ui/busy_indicator.h"

#include <QDebug>
#include <QVBoxLayout>

namespace brumora {
namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

void GameScreen::_buildLoadingPage() {
  _loading = new QWidget(this);
  _loading->setObjectName(QStringLiteral("dmGameLoading"));
  auto* column = new QVBoxLayout(_loading);
  column->addStretch(1);
  column->addWidget(new BusyIndicator(), 0, Qt::AlignCenter);
  column->addStretch(1);
  _loading->setGeometry(rect());
  // The pairs are read once the page is shown; until then only the progress indicator.
  QPointer<GameScreen> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->_restorePairs();
      },
      Qt::QueuedConnection);
}

void GameScreen::_restorePairs() {
  if (const std::optional<QString> error = _pairs->restoreLineup()) {
    qDebug().noquote() << QStringLiteral("DM lineup restore failed: ") + *error;
  }
  _params.teams = {_pairs->red().toClassic(), _pairs->yellow().toClassic()};
  _start();
  _loading->hide();
  connect(this, &GameScreen::livePositionChanged, this,
          [this](std::int64_t end, std::int64_t shot) { _onPairsPosition(end, shot); });
  // The shots were read while the game opened.
  _pairsChanged();
  _onPairsPosition(state().currentEnd, state().currentShotNumber);
}

void GameScreen::_pairsChanged() {
  if (!_liveBoard) return;
  _liveBoard->setPowerPlaySide(_pairs->powerPlaySide());
  _rebuild();
}

// ---- Exchanges ----

QCoro::Task<> GameScreen::_openPairsSheet(bool midEnd) {
  if (_env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(this);
  PairSwapOptions options{
      .red = _pairs->red(),
      .yellow = _pairs->yellow(),
      .isMidEnd = midEnd,
      .apply = [self](const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
        if (self) self->_exchangePairs(newRed, newYellow, immediate);
      }};
  QCoro::Task<std::optional<ClassicLineups>> shown =
      SubstitutionSheet::show(*_env.navigator, std::move(options));
  co_await shown;
}

void GameScreen::_exchangePairs(const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
  try {
    _pairs->exchange(newRed, newYellow, immediate);
  } catch (const std::exception& e) {
    // The pairs stay as they were: what is shown is what is stored.
    _showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + errorText(e));
    return;
  }
  _pairsChanged();
  if (immediate) {
    QPointer<GameScreen> self(this);
    afterNextFrame(this, [self] {
      if (self) self->_showPairsSnackbar();
    });
  }
}

void GameScreen::_showPairsSnackbar() {
  const QStringList names = _pairs->swappedTeamNames();
  if (names.isEmpty()) return;
  _showSnack(AppLocale::s().substitutionDone() + QStringLiteral(": ") +
                 names.join(QStringLiteral(", ")),
             3000);
}

// ---- Ends ----

void GameScreen::_onPairsPosition(std::int64_t end, std::int64_t shot) {
  QPointer<GameScreen> self(this);
  const bool hadSide = _pairs->powerPlaySide().has_value();
  const DmEndSteps steps = _pairs->onPosition(end, shot);
  if (hadSide && !_pairs->powerPlaySide()) _pairsChanged();
  if (steps.endChange) {
    afterNextFrame(this, [self, end, shot] {
      if (self) self->_beginPairsEnd(end, shot);
    });
  } else if (steps.markStarted) {
    afterNextFrame(this, [self] {
      if (!self) return;
      self->_pairs->markStarted();
      self->_pairsChanged();
    });
  }
}

void GameScreen::_beginPairsEnd(std::int64_t end, std::int64_t shot) {
  const PairsSession::EndBegun begun = _pairs->beginEnd(end);
  if (!begun.begun) return;
  if (begun.saveError) {
    _showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + *begun.saveError);
  }
  if (begun.pairsApplied) {
    QPointer<GameScreen> self(this);
    afterNextFrame(this, [self] {
      if (self) self->_showPairsSnackbar();
    });
  }
  _pairsChanged();
  (void)_askPowerPlay(end, shot);
}

QCoro::Task<> GameScreen::_askPowerPlay(std::int64_t end, std::int64_t shot) {
  if (shot != 1 || _env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(this);
  // The side the board was last shown with the hammer.
  const QString hammer = _liveBoard->shown().hammerTeam;
  const AppStrings s = AppLocale::s();
  PowerPlayQuestion question;
  try {
    question = _pairs->powerPlayQuestion(end, hammer, _game().ends);
  } catch (const std::exception& e) {
    _showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
    co_return;
  }
  if (!question.ask) co_return;

  PowerPlayDialogOptions options{.teamName = hammer == QLatin1String("red") ? _pairs->red().name
                                                                             : _pairs->yellow().name};
  QCoro::Task<std::optional<QString>> asked = showPowerPlayDialog(*_env.navigator, options);
  const std::optional<QString> answer = co_await asked;
  if (self) TutorialEvents::emit(this, TutorialEvent::powerPlayAnswered);
  if (!self) co_return;
  // The question belongs to its end: an undo or a delivery meanwhile made it stale.
  if (end != _pairs->trackedEnd()) co_return;

  try {
    if (answer) {
      _pairs->callPowerPlay(end, hammer,
                            *answer == QLatin1String(kPowerPlayLeft) ? DmPowerPlaySide::left
                                                                     : DmPowerPlaySide::right);
    } else {
      _pairs->declinePowerPlay(end, question.markerStored);
    }
  } catch (const std::exception& e) {
    _showSnack((answer ? s.saveFailed() : s.deleteFailed()) + QStringLiteral(": ") + errorText(e));
    co_return;
  }
  // The marker is one of the game's stored records: the session's list (what the summary, the
  // statistics and undo are given) holds it as stored.
  try {
    _session->readShots();
  } catch (const std::exception& e) {
    _showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
  }
  _pairsChanged();
}

}  // namespace brumora
