#include "storage/local_storage.h"

#include "json/json.h"
#include "models/end_score.h"
#include "storage/atomic_file.h"
#include "storage/regular_file.h"
#include "storage/store_layout.h"

#include <QFile>

#include <exception>

namespace brumora {
namespace {

// What an undo record names: the delivery taken back with its end's score.
struct UndoneDelivery {
  QString gameId;
  std::int64_t endNumber = 0;
  std::int64_t shotNumber = 0;
};

// The record is small; anything longer is not one of ours.
constexpr qint64 kUndoRecordLimit = 64 * 1024;

std::string undoRecordText(const UndoneDelivery& undone) {
  json::Object o;
  o["gameId"] = json::str(undone.gameId);
  o["endNumber"] = undone.endNumber;
  o["shotNumber"] = undone.shotNumber;
  return json::write(json::Value(std::move(o)));
}

// The record's delivery; throws when the text is not one (outside input, read through the
// typed readers).
UndoneDelivery undoRecordFrom(const QByteArray& text) {
  if (text.size() > kUndoRecordLimit) throw json::JsonError("undo record too long");
  const json::Value value =
      json::parse(std::string_view(text.constData(), static_cast<size_t>(text.size())), "undo record");
  const json::Object& o = json::asObject(value, "undo record");
  UndoneDelivery undone{.gameId = json::requireString(o, "gameId"),
                        .endNumber = json::requireInteger(o, "endNumber"),
                        .shotNumber = json::requireInteger(o, "shotNumber")};
  if (undone.gameId.isEmpty()) throw json::JsonError("undo record without a game");
  return undone;
}

}  // namespace

QString LocalStorage::undoRecordPath() const {
  return _files.paths().dataDir() + QLatin1Char('/') + _layout.shotsFile + QStringLiteral(".undo");
}

void LocalStorage::undoDelivery(const QString& gameId, std::int64_t endNumber,
                                std::int64_t shotNumber, bool withEndScore) {
  std::optional<EndScore> score;
  if (withEndScore) {
    for (const EndScore& e : _endScores.load()) {
      if (e.gameId == gameId && e.endNumber == endNumber) score = e;
    }
  }
  if (!score) {
    _deliveries.deleteShot(gameId, endNumber, shotNumber);
    return;
  }
  // The score lives among the preferences, the shot in the list files: a record names the undo
  // before either changes, so that one a kill interrupts is completed at the next start.
  const QString record = undoRecordPath();
  AtomicFile::writeString(record, undoRecordText({gameId, endNumber, shotNumber}));
  const auto dropRecord = [&record] {
    if (!QFile::remove(record) && QFile::exists(record)) {
      qWarning("The undo record %s could not be removed", qUtf8Printable(record));
    }
  };
  try {
    _endScores.remove(gameId, endNumber);
  } catch (...) {
    dropRecord();
    throw;
  }
  try {
    _deliveries.deleteShot(gameId, endNumber, shotNumber);
  } catch (...) {
    // Nothing taken back: the score returns, and no record asks the next start to finish.
    try {
      _endScores.upsert(*score);
    } catch (const std::exception& e) {
      qWarning("The end's score could not be put back after a failed undo: %s", e.what());
    }
    dropRecord();
    throw;
  }
  dropRecord();
}

void LocalStorage::settleUndo() {
  const QString record = undoRecordPath();
  if (!QFile::exists(record) && !isIrregularFile(record)) return;
  QString why;
  const std::optional<QByteArray> text = readRegularFile(record, &why);
  try {
    if (!text) throw json::JsonError(why.toStdString());
    const UndoneDelivery undone = undoRecordFrom(*text);
    // Both steps find nothing to do once done, so the undo is finished from wherever it stopped.
    _endScores.remove(undone.gameId, undone.endNumber);
    _deliveries.deleteShot(undone.gameId, undone.endNumber, undone.shotNumber);
  } catch (const json::JsonError& e) {
    // Not a record this program wrote: nothing is taken back.
    qWarning("The undo record %s is dropped: %s", qUtf8Printable(record), e.what());
    QFile::remove(record);
    return;
  } catch (const std::exception& e) {
    qWarning("An undo that did not finish could not be finished yet: %s", e.what());
    return;
  }
  if (!QFile::remove(record)) qWarning("The undo record %s could not be removed", qUtf8Printable(record));
}

}  // namespace brumora
