#pragma once
// The export button of the tournament screens: the tournament with all its games as one JSON
// file, handed to the share sheet.
#include "discipline/discipline.h"
#include "models/tournament.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace brumora {

class ExportService;
class ShareService;
class SnackBars;

// Writes the tournament's file (from the store of the discipline the export service's flag names);
// its path, or none when the tournament is not stored. Failures throw.
using ExportTournamentFn =
    std::function<QCoro::Task<std::optional<QString>>(QString tournamentId, bool mixedDoubles)>;

struct TournamentExportEnv {
  SnackBars* snackBars = nullptr;  // required
  // Looked up when the file is ready: the frame sets its share sheet up after the screens.
  std::function<ShareService*()> share{};
  // Used when `exportTournament` is empty.
  ExportService* exportService = nullptr;
  ExportTournamentFn exportTournament{};
};

class TournamentExportAction {
 public:
  // Shows the progress notice, writes the file and shares it while `context` is still open. A
  // tournament that is no longer stored, a failed write and a failed share each end in a snack
  // bar with the reason.
  static QCoro::Task<> run(QPointer<QWidget> context, Discipline discipline, Tournament tournament,
                           TournamentExportEnv env);
  // Hands one JSON file to the share sheet and waits until it returns.
  static QCoro::Task<> share(ShareService& service, QString file, QString subject);
};

}  // namespace brumora
