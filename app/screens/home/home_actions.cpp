// The home screen's data actions: export, shots CSV, import, deletions, and the pages it opens.

#include "screens/home/home_screen.h"

#include "l10n/app_locale.h"
#include "platform/file_dialogs.h"
#include "platform/share_service.h"
#include "screens/home/games_list_screen.h"
#include "screens/home/home_format.h"
#include "screens/home/home_open_game.h"
#include "services/discipline_service.h"
#include "services/export/export_service.h"
#include "storage/import_document.h"
#include "storage/local_storage.h"
#include "storage/import_result.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"
#include "widgets/confirm_dialog.h"
#include "widgets/long_change_notice.h"
#include "widgets/painted_row_list.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace brumora {

namespace {
// How long each kind of snack bar stays, in milliseconds: errors longest, the notice of a starting
// export shortest.
constexpr int kExportSnackMs = 4000;
constexpr int kCsvSnackMs = 5000;
constexpr int kShortSnackMs = 2000;
constexpr int kImportSnackMs = 5000;
constexpr int kErrorSnackMs = 6000;
constexpr int kPreparingSnackMs = 1000;

// The message bytes are read as UTF-8, so names with accents survive only if the thrower wrote
// them that way.
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// What a failed import tells: its cause, and that none of the file went in (an import stores
// all of a file or nothing of it).
QString importFailure(QString cause) {
  const AppStrings& s = AppLocale::s();
  cause = cause.trimmed();
  // The cause becomes a sentence of its own before the closing one: " disk full " turns into "disk
  // full.", while a cause that already ends in a full stop, or is empty, gets none added.
  if (!cause.isEmpty() && !cause.endsWith(QLatin1Char('.'))) cause += QLatin1Char('.');
  return s.importError() + QStringLiteral(": ") + cause + QLatin1Char(' ') + s.importNothingImported();
}

// Shares and forgets: a failure of the share is no news to the user.
QCoro::Task<> shareQuietly(ShareService* share, ShareFileRequest request) {
  // Without a share service there is nothing to do, and the user is not told.
  if (share == nullptr) co_return;
  try {
    auto task = share->shareFile(std::move(request));
    co_await std::move(task);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[HomeScreen] share not finished:" << e.what();
  }
}
}  // namespace

// The share runs on by itself: its task is not awaited, so the snack bar's button returns without
// waiting for the share to finish. The service is asked for at this moment, not when the screen
// was made.
void HomeScreen::shareLater(QString path, QString mime, QString subject) {
  ShareService* share = _deps.share ? _deps.share() : nullptr;
  ShareFileRequest request{.path = std::move(path), .mimeType = std::move(mime), .subject = std::move(subject)};
  shareQuietly(share, std::move(request));
}

// True means the caller now holds the one export slot and must give it back with `endExport`. JSON
// and CSV exports share the slot, so a second tap, or the other export, does nothing while one is
// running.
bool HomeScreen::beginExport() {
  if (_exporting) return false;
  _exporting = true;
  // Only when no other notice is up: queued behind one, it would outlive the export.
  if (_deps.snackBars && _deps.snackBars->currentMessage().isEmpty()) {
    showSnack(AppLocale::s().preparingExport(), kPreparingSnackMs);
  }
  return true;
}

// Called on success and on failure alike, or no further export could start. The notice is
// recognised by its text, so any other message that is up by then stays.
void HomeScreen::endExport() {
  _exporting = false;
  // The result replaces the notice rather than waiting behind it.
  if (_deps.snackBars && _deps.snackBars->currentMessage() == AppLocale::s().preparingExport()) {
    _deps.snackBars->hideCurrentSnackBar();
  }
}

QCoro::Task<> HomeScreen::_exportData() {
  // `beginExport` stands last because it takes the slot and may show the notice; a check that
  // failed after it would leave the slot taken.
  if (!hasStores() || _deps.exports == nullptr || !beginExport()) co_return;
  QPointer<HomeScreen> self(this);
  const bool mixed = _shown.isMixedDoubles();
  QString path;
  std::optional<QString> failure;
  try {
    QCoro::Task<QString> exporting = _deps.exports->exportAllDataAsync(mixed);
    path = co_await std::move(exporting);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  // The slot is a member of the screen, so if the screen is gone there is nothing to give back.
  if (!self) co_return;
  endExport();
  if (failure) {
    showSnack(AppLocale::s().exportError() + QStringLiteral(": ") + *failure, kErrorSnackMs);
    co_return;
  }
  const QString name = QFileInfo(path).fileName();
  // The share button may be pressed after the screen has closed, so the action holds a guarded
  // pointer and its own copy of the path.
  showSnack(AppLocale::s().exportSaved() + QStringLiteral(": ") + name, kExportSnackMs,
            AppLocale::s().share(), [self, path] {
              if (self) {
                self->shareLater(path, QStringLiteral("application/json"),
                                 QStringLiteral("Brumora — full export"));
              }
            });
}

// Ends in one of three ways: an exception is shown as an error, an empty path means there were no
// shots to write, and a path is offered for sharing.
QCoro::Task<> HomeScreen::_exportShotsCsv() {
  if (_deps.exports == nullptr || !beginExport()) co_return;
  QPointer<HomeScreen> self(this);
  std::optional<QString> path;
  std::optional<QString> failure;
  try {
    QCoro::Task<std::optional<QString>> exporting = _deps.exports->exportShotsCsvAsync(_shown.isMixedDoubles());
    path = co_await std::move(exporting);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (!self) co_return;
  endExport();
  if (failure) {
    showSnack(AppLocale::s().exportError() + QStringLiteral(": ") + *failure, kErrorSnackMs);
    co_return;
  }
  // No shots is an ordinary outcome, told briefly and without a share button.
  if (!path) {
    showSnack(AppLocale::s().noShotsToExport(), kShortSnackMs);
    co_return;
  }
  const QString file = *path;
  showSnack(AppLocale::s().csvSaved() + QStringLiteral(": ") + QFileInfo(file).fileName(), kCsvSnackMs,
            AppLocale::s().share(), [self, file] {
              if (self) self->shareLater(file, QStringLiteral("text/csv"), QStringLiteral("Brumora — shots export"));
            });
}

QCoro::Task<> HomeScreen::_importData() {
  QPointer<HomeScreen> self(this);
  FileDialogs* dialogs = _deps.fileDialogs ? _deps.fileDialogs() : nullptr;
  if (dialogs == nullptr || !hasStores() || !_deps.importAllData) co_return;
  // Asked before the file dialog, so the user does not pick a file only to be refused.
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, AppLocale::s().dataChangeBusy())) co_return;
  FileDialogOptions options{.title = AppLocale::s().tooltipImport(),
                            .nameFilters = {QStringLiteral("JSON (*.json *.txt)")}};
  auto picking = dialogs->openFile(std::move(options));
  const std::optional<QString> chosen = co_await std::move(picking);
  // Either the dialog was cancelled or the screen closed while it was open.
  if (!chosen || !self) co_return;
  const AppStrings& s = AppLocale::s();
  QString error;
  // The file is read on a worker thread and stored in one step; one long change at a time.
  std::optional<LongChangeNotice> running =
      LongChangeNotice::begin(_deps.snackBars, {.progress = s.importingData(), .refused = s.dataChangeBusy()});
  // Another long change may have begun while the dialog was open, so the earlier check does not
  // settle it.
  if (!running) co_return;
  try {
    // Malformed sequences read as U+FFFD.
    QByteArray bytes = validUtf8(readImportFile(*chosen, kMaxImportBytes));
    if (isBlankImportText(bytes)) {
      // The progress notice is taken down before the message about the empty file goes up.
      running.reset();
      showSnack(s.fileEmpty(), kImportSnackMs);
      co_return;
    }
    // The lists follow the stores' notices of the import; the classic teams are the shell's.
    QCoro::Task<ImportResult> importing = _deps.importAllData(std::move(bytes));
    const ImportResult result = co_await std::move(importing);
    // Ends the notice as soon as the data is stored: before `self` is tested, so it also goes when
    // the screen has closed, and before the teams are loaded.
    running.reset();
    if (!self) co_return;
    // The shell hears of the import before this screen loads its teams again.
    if (_deps.onDataImported) _deps.onDataImported();
    auto teams = _loadTeams();
    co_await std::move(teams);
    // Loading the teams suspends once more, so the screen has to be tested a second time.
    if (!self) co_return;
    const AppStrings& now = AppLocale::s();
    showSnack(importMessage(result, now), kImportSnackMs);
    co_return;
  } catch (const ImportFileRefused& e) {
    // Handlers are tried in order, so the two import errors with their own wording come before the
    // general one.
    const AppStrings& now = AppLocale::s();
    error = e.reason() == ImportFileRefused::Reason::tooLarge ? now.importFileTooLarge() : now.importNotAFile();
  } catch (const ImportFormatError& e) {
    const AppStrings& now = AppLocale::s();
    error = e.isTooDeep()    ? now.importTooDeep()
            : e.position() ? now.importDamagedAt(e.position()->line, e.position()->column)
                           : now.importNotAnExport();
  } catch (const std::exception& e) {
    error = errorText(e);
  }
  // Each failure arrives here, and resetting a notice that has already ended does nothing.
  running.reset();
  if (!self) co_return;
  showSnack(importFailure(error), kErrorSnackMs);
}

// The game is passed by value because the row it came from may be reloaded while the dialog is
// open. Busy is asked twice, before the dialog to spare a useless question and after it because
// another change may have started meanwhile.
QCoro::Task<> HomeScreen::_deleteGame(Game game) {
  QPointer<HomeScreen> self(this);
  if (!_deps.navigator) co_return;
  const AppStrings& s = AppLocale::s();
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, s.dataChangeBusy())) co_return;
  auto route = makeAlertDialog({.title = s.deleteGame(),
                                .message = game.redTeamName + QStringLiteral(" vs ") + game.yellowTeamName,
                                .negativeLabel = s.cancel(),
                                .positiveLabel = s.delete_(),
                                .positiveIsDestructive = false,
                                .positiveRemovesData = true,
                                .barrierDismissible = true,
                                .name = QStringLiteral("deleteGameDialog")});
  auto asking = _deps.navigator->push<bool>(std::move(route));
  const std::optional<bool> answer = co_await std::move(asking);
  // A dialog closed without an answer counts as no. The stores are checked here because
  // `_shown.store()` is used below.
  if (!self || !answer.value_or(false) || !hasStores()) co_return;
  // The deliveries' lists are rewritten on a worker thread; one long change at a time.
  const AppStrings& now = AppLocale::s();
  std::optional<LongChangeNotice> running =
      LongChangeNotice::begin(_deps.snackBars, {.progress = now.deletingGame(), .refused = now.dataChangeBusy()});
  if (!running) co_return;
  _games.removeKey(game.id);
  rebuildGames();
  // This shared pointer keeps the store alive through the background deletion, even if the screen
  // closes.
  const std::shared_ptr<GameStore> store = _shown.store();
  std::optional<QString> failure;
  try {
    QCoro::Task<> deleting = store->deleteGameInBackground(game.id);
    co_await std::move(deleting);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  running.reset();
  if (!self || !failure) co_return;
  showSnack(AppLocale::s().deleteFailed() + QStringLiteral(": ") + *failure, kErrorSnackMs);
  // The card was taken out before the store had answered, so a failure reads the list again.
  _loadGames();
}

QCoro::Task<> HomeScreen::_deleteTournament(Tournament tournament, int position) {
  QPointer<HomeScreen> self(this);
  if (!_deps.navigator) co_return;
  const AppStrings& s = AppLocale::s();
  if (LongChangeNotice::refuseWhileBusy(_deps.snackBars, s.dataChangeBusy())) co_return;
  ConfirmDialogOptions options{.title = s.deleteTournament(),
                               .message = s.deleteTournamentContent(tournament.name),
                               .confirmLabel = s.delete_()};
  auto asking = showConfirmDialog(*_deps.navigator, std::move(options));
  const bool yes = co_await std::move(asking);
  if (!self || !yes || !hasStores()) co_return;
  // The games' lists are rewritten on a worker thread; one long change at a time.
  const AppStrings& now = AppLocale::s();
  std::optional<LongChangeNotice> running = LongChangeNotice::begin(
      _deps.snackBars, {.progress = now.deletingTournament(), .refused = now.dataChangeBusy()});
  if (!running) co_return;
  // `position` is only a shortcut. If the list was reloaded while the dialog was open, another
  // tournament may stand there, so the id is compared first and a mismatch falls back to a search
  // by id.
  if (position >= 0 && position < static_cast<int>(_tournaments.size()) &&
      _tournaments[static_cast<size_t>(position)].id == tournament.id) {
    _tournaments.erase(_tournaments.begin() + position);
  } else {
    std::erase_if(_tournaments, [&](const Tournament& t) { return t.id == tournament.id; });
  }
  rebuildTournaments();
  const std::shared_ptr<GameStore> store = _shown.store();
  std::optional<QString> failure;
  try {
    QCoro::Task<> deleting = store->deleteTournamentWithGamesInBackground(tournament.id);
    co_await std::move(deleting);
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  running.reset();
  if (!self) co_return;
  if (failure) {
    showSnack(AppLocale::s().deleteFailed() + QStringLiteral(": ") + *failure, kErrorSnackMs);
    // Brings the list back in line with the store, as the tournament was already taken out above.
    _loadTournaments();
    co_return;
  }
  showSnack(AppLocale::s().tournamentDeleted(), kShortSnackMs);
}

QCoro::Task<> HomeScreen::_openSavedGame(Game game) {
  OpenGameRequest request{.game = std::move(game), .discipline = _shown, .teams = teams()};
  auto opening = openGameWith(_deps, _deps.openGame, std::move(request));
  co_await std::move(opening);
}

QCoro::Task<> HomeScreen::_openAllGames() {
  // `GamesListScreen::open` uses the navigator and the store without testing them, so both are
  // checked here.
  if (!_deps.navigator) co_return;
  if (!hasStores()) co_return;
  auto closed = GamesListScreen::open(teams(), *_shown.store(), _deps);
  co_await std::move(closed);
}

QCoro::Task<> HomeScreen::_createNewGame() {
  // Without a handler for new games the user gets the "coming soon" message instead.
  if (_deps.startNewGame) {
    auto task = _deps.startNewGame();
    co_await std::move(task);
    co_return;
  }
  showComingSoon();
}

}  // namespace brumora
