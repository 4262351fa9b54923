/*
 * Runs the pairs side of a live game: PairsSession holds the state, and this code tells it what
 * happened and shows the result. A loading page comes first, then the pairs are read, and only
 * after that does the screen start its game session. From there live positions go through
 * onPairsPosition; a new end leads to beginPairsEnd after the next frame and, at its first shot,
 * to the power-play question. Deferred steps test a QPointer to the screen, which also covers this
 * object because the screen owns it.
 */
#include "screens/game/game_pairs_flow.h"

#include "l10n/app_locale.h"
#include "models/dm_power_play.h"
#include "screens/game/dialogs/power_play_dialog.h"
#include "screens/game/dialogs/substitution_sheet.h"
#include "screens/game/game_screen.h"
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

void GamePairsFlow::buildLoadingPage() {
  GameScreen& screen = _screen;
  screen._loading = new QWidget(&screen);
  screen._loading->setObjectName(QStringLiteral("dmGameLoading"));
  auto* column = new QVBoxLayout(screen._loading);
  column->addStretch(1);
  column->addWidget(new BusyIndicator(), 0, Qt::AlignCenter);
  column->addStretch(1);
  // The page is in no layout of the screen, so its size is set by hand here and again in the
  // screen's resizeEvent.
  screen._loading->setGeometry(screen.rect());
  // The pairs are read once the page is shown; until then only the progress indicator.
  QPointer<GameScreen> self(&screen);
  QMetaObject::invokeMethod(
      &screen,
      [self, this] {
        if (self) restorePairs();
      },
      Qt::QueuedConnection);
}

void GamePairsFlow::restorePairs() {
  GameScreen& screen = _screen;
  // A failed restore is only logged: the game still opens, with the pairs the session holds.
  if (const std::optional<QString> error = screen._pairs->restoreLineup()) {
    qDebug().noquote() << QStringLiteral("DM lineup restore failed: ") + *error;
  }
  // Has to come before _start(), which builds the game session from _params.teams.
  screen._params.teams = {screen._pairs->red().toClassic(), screen._pairs->yellow().toClassic()};
  screen._start();
  screen._loading->hide();
  // Connected only after the start, so the position the game opened at is passed on by hand in the
  // last line. Without that call the steps for the opening end would wait for the next change of
  // position.
  QObject::connect(&screen, &GameScreen::livePositionChanged, &screen,
                   [this](std::int64_t end, std::int64_t shot) { onPairsPosition(end, shot); });
  // The shots were read while the game opened.
  pairsChanged();
  onPairsPosition(screen.state().currentEnd, screen.state().currentShotNumber);
}

void GamePairsFlow::pairsChanged() {
  GameScreen& screen = _screen;
  // Before _start() has built the board there is nothing to update.
  if (!screen._liveBoard) return;
  screen._liveBoard->setPowerPlaySide(screen._pairs->powerPlaySide());
  screen._rebuild();
}

// ---- Exchanges ----

QCoro::Task<> GamePairsFlow::openPairsSheet(bool midEnd) {
  GameScreen& screen = _screen;
  if (screen._env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(&screen);
  PairSwapOptions options{
      .red = screen._pairs->red(),
      .yellow = screen._pairs->yellow(),
      .isMidEnd = midEnd,
      .apply = [self, this](const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
        // The exchange happens through this callback while the sheet is in use; the lineups the
        // sheet returns when it closes are not used.
        if (self) exchangePairs(newRed, newYellow, immediate);
      }};
  QCoro::Task<std::optional<ClassicLineups>> shown =
      SubstitutionSheet::show(*screen._env.navigator, std::move(options));
  co_await shown;
}

void GamePairsFlow::exchangePairs(const DmTeam& newRed, const DmTeam& newYellow, bool immediate) {
  GameScreen& screen = _screen;
  // Asked before the exchange, so that no pairs are written for a game that is no longer stored.
  if (!screen._session->checkStillStored()) return;
  try {
    screen._pairs->exchange(newRed, newYellow, immediate);
  } catch (const std::exception& e) {
    // The pairs stay as they were: what is shown is what is stored.
    screen._showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + errorText(e));
    return;
  }
  pairsChanged();
  // A change kept for the next end is not announced here; beginPairsEnd does that once the pairs
  // take over.
  if (immediate) {
    QPointer<GameScreen> self(&screen);
    afterNextFrame(&screen, [self, this] {
      if (self) showPairsSnackbar();
    });
  }
}

void GamePairsFlow::deliveryUndone(std::int64_t end, std::int64_t shot) {
  GameScreen& screen = _screen;
  // A failure is shown, but the redraw below still runs so that the screen follows whatever state
  // the pairs session now has.
  if (const std::optional<QString> failed = screen._pairs->deliveryUndone(end, shot)) {
    screen._showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + *failed);
  }
  pairsChanged();
}

void GamePairsFlow::returnToEnd() {
  GameScreen& screen = _screen;
  if (const std::optional<QString> failed = screen._pairs->returnToEnd(screen._session->shots())) {
    screen._showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + *failed);
  }
  pairsChanged();
}

void GamePairsFlow::showPairsSnackbar() {
  const QStringList names = _screen._pairs->swappedTeamNames();
  if (names.isEmpty()) return;
  _screen._showSnack(AppLocale::s().substitutionDone() + QStringLiteral(": ") +
                         names.join(QStringLiteral(", ")),
                     3000);
}

// ---- Ends ----

void GamePairsFlow::onPairsPosition(std::int64_t end, std::int64_t shot) {
  GameScreen& screen = _screen;
  QPointer<GameScreen> self(&screen);
  // Read before onPosition, which may change the side. If it was left and is now none, the
  // comparison below differs and the board is updated at once, ahead of the deferred steps.
  const std::optional<DmPowerPlaySide> side = screen._pairs->powerPlaySide();
  const DmEndSteps steps = screen._pairs->onPosition(end, shot);
  if (side != screen._pairs->powerPlaySide()) pairsChanged();
  // A change of end takes precedence over markStarted: only one of the two steps is queued for a
  // position.
  if (steps.endChange) {
    afterNextFrame(&screen, [self, this, end, shot] {
      if (self) beginPairsEnd(end, shot);
    });
  } else if (steps.markStarted) {
    afterNextFrame(&screen, [self, this] {
      if (!self) return;
      self->_pairs->markStarted();
      pairsChanged();
    });
  }
}

void GamePairsFlow::beginPairsEnd(std::int64_t end, std::int64_t shot) {
  GameScreen& screen = _screen;
  const PairsSession::EndBegun begun = screen._pairs->beginEnd(end);
  // When nothing was begun, no message, redraw or question follows.
  if (!begun.begun) return;
  // A save error is shown but does not stop the steps: applied pairs are still announced and the
  // power play is still asked.
  if (begun.saveError) {
    screen._showSnack(AppLocale::s().saveFailed() + QStringLiteral(": ") + *begun.saveError);
  }
  if (begun.pairsApplied) {
    QPointer<GameScreen> self(&screen);
    afterNextFrame(&screen, [self, this] {
      if (self) showPairsSnackbar();
    });
  }
  pairsChanged();
  (void)askPowerPlay(end, shot);
}

QCoro::Task<> GamePairsFlow::askPowerPlay(std::int64_t end, std::int64_t shot) {
  GameScreen& screen = _screen;
  // The question belongs to an end's first delivery: entering end 3 at shot 1 can ask it,
  // returning to end 3 at shot 5 cannot.
  if (shot != 1 || screen._env.navigator == nullptr) co_return;
  QPointer<GameScreen> self(&screen);
  // The side the board was last shown with the hammer.
  const QString hammer = screen._liveBoard->shown().hammerTeam;
  const AppStrings s = AppLocale::s();
  PowerPlayQuestion question;
  try {
    question = screen._pairs->powerPlayQuestion(end, hammer, screen._game().ends);
  } catch (const std::exception& e) {
    screen._showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
    co_return;
  }
  if (!question.ask) co_return;

  PowerPlayDialogOptions options{.teamName = hammer == QLatin1String("red")
                                                 ? screen._pairs->red().name
                                                 : screen._pairs->yellow().name};
  QCoro::Task<std::optional<QString>> asked = showPowerPlayDialog(*screen._env.navigator, options);
  const std::optional<QString> answer = co_await asked;
  // Emitted for a dismissed dialog as well as for a chosen side.
  if (self) TutorialEvents::emit(&screen, TutorialEvent::powerPlayAnswered);
  if (!self) co_return;
  // The question belongs to its end: an undo or a delivery meanwhile made it stale.
  if (end != screen._pairs->trackedEnd()) co_return;
  // Nothing is stored for a game deleted elsewhere while the question was open.
  if (!screen._session->checkStillStored()) co_return;

  try {
    // A dismissed dialog gives no answer and counts as declining. Of the answers, kPowerPlayLeft
    // means left and anything else means right.
    if (answer) {
      screen._pairs->callPowerPlay(end, hammer,
                                   *answer == QLatin1String(kPowerPlayLeft) ? DmPowerPlaySide::left
                                                                            : DmPowerPlaySide::right);
    } else {
      screen._pairs->declinePowerPlay(end, question.markerStored);
    }
  } catch (const std::exception& e) {
    screen._showSnack((answer ? s.saveFailed() : s.deleteFailed()) + QStringLiteral(": ") +
                      errorText(e));
    co_return;
  }
  // The marker is one of the game's stored records: the session's list (what the summary, the
  // statistics and undo are given) holds it as stored.
  try {
    // Runs only after a successful store, as a failure above has returned. If this read fails the
    // choice is still stored, so the message is shown and the redraw goes ahead.
    screen._session->readShots();
  } catch (const std::exception& e) {
    screen._showSnack(s.summaryLoadFailed() + QStringLiteral(": ") + errorText(e));
  }
  pairsChanged();
}

}  // namespace brumora
