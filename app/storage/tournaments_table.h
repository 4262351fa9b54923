#pragma once

#include "models/tournament.h"
#include "storage/table_context.h"

#include <QString>

#include <optional>
#include <vector>

namespace brumora {

// The tournaments of a device store, held as one preference value (the layout's key).
// Leniently, any damage reads as an empty list; a value that does not read is kept aside before
// it is replaced.
class TournamentsTable {
 public:
  explicit TournamentsTable(const TableContext& store) : _store(store) {}
  TournamentsTable(const TournamentsTable&) = delete;
  TournamentsTable& operator=(const TournamentsTable&) = delete;

  std::vector<Tournament> load(bool strict = false);
  void save(const std::vector<Tournament>& tournaments);
  void add(const Tournament& tournament);
  // Replaces the stored tournament with that id; nothing when none is stored.
  void update(const Tournament& tournament);
  // Records the deletion and removes the tournament; its games stay.
  void remove(const QString& tournamentId);

  // Forgets what was read, so that the next access reads the value again.
  void forget() {
    _readable.reset();
    _parsed.reset();
  }

 private:
  struct Parsed {
    QString text;
    std::vector<Tournament> records;
  };

  TableContext _store;
  // The last text known to be readable (written or read by this table).
  std::optional<QString> _readable;
  // The records last read and the text they were read from: the same text is not read again
  // (each date read costs a look-up of the time zone, so a list of thousands would cost tens of
  // milliseconds at every read).
  std::optional<Parsed> _parsed;
};

}  // namespace brumora
