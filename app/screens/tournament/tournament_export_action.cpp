/*
 * Exports one tournament to a file and passes it to the share sheet, as a coroutine that reports
 * through snack bars. The run coroutine shows a notice, awaits the file from the supplied function
 * or else from the export service, and then awaits the sharing. Exceptions raised along the way,
 * including those for an absent service, meet in one handler and end as one message.
 */
#include "screens/tournament/tournament_export_action.h"

#include "l10n/app_locale.h"
#include "platform/share_service.h"
#include "services/export/export_service.h"
#include "ui/snack_bar.h"

#include <exception>

namespace brumora {

namespace {
constexpr std::chrono::milliseconds kPreparingDuration{1000};

// Because this is a coroutine, an absent service or a failed write surfaces as an exception at the
// caller's co_await, inside its try block.
QCoro::Task<std::optional<QString>> exportThrough(ExportService* service, QString id, bool mixedDoubles) {
  if (!service) throw std::runtime_error("no export service");
  co_return service->exportTournament(id, mixedDoubles);
}

QString reasonOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("?");
  }
}
}  // namespace

QCoro::Task<> TournamentExportAction::share(ShareService& service, QString file, QString subject) {
  ShareFileRequest request{.path = file, .mimeType = QStringLiteral("application/json"),
                           .subject = subject};
  co_await service.shareFile(std::move(request));
}

QCoro::Task<> TournamentExportAction::run(QPointer<QWidget> context, Discipline discipline,
                                          Tournament tournament, TournamentExportEnv env) {
  SnackBars* snackBars = env.snackBars;
  const AppStrings& s = AppLocale::s();
  const QString errorPrefix = s.exportError() + QStringLiteral(": ");
  if (snackBars) {
    snackBars->showSnackBar({.message = s.preparingExport(), .duration = kPreparingDuration});
  }
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<QString>> task =
        env.exportTournament ? env.exportTournament(tournament.id, discipline.isMixedDoubles())
                             : exportThrough(env.exportService, tournament.id, discipline.isMixedDoubles());
    const std::optional<QString> file = co_await std::move(task);
    // The widget may have been destroyed during the await. The QPointer then reads as null, and
    // the run ends without a message or a share sheet.
    if (!context) co_return;
    if (!file) {
      if (snackBars) snackBars->showSnackBar({.message = errorPrefix + s.tournamentNotFound()});
      co_return;
    }
    ShareService* service = env.share ? env.share() : nullptr;
    if (!service) throw std::runtime_error("no share sheet");
    const QString subject = s.appTitle() + QStringLiteral(" — ") + tournament.name;
    QCoro::Task<> sharing = share(*service, *file, subject);
    co_await std::move(sharing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && snackBars) {
    snackBars->showSnackBar({.message = errorPrefix + reasonOf(failure)});
  }
}

}  // namespace brumora
