#pragma once

#include "models/tactic_board.h"
#include "storage/cached_list.h"
#include "storage/encoded_list.h"
#include "storage/table_context.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace brumora {

// The tactics boards of a device store, where its layout names their file; a store without them
// reads none, and any other call there throws std::logic_error.
class TacticBoardsTable {
 public:
  explicit TacticBoardsTable(const TableContext& store);
  ~TacticBoardsTable();
  TacticBoardsTable(const TacticBoardsTable&) = delete;
  TacticBoardsTable& operator=(const TacticBoardsTable&) = delete;

  [[nodiscard]] bool kept() const;
  std::vector<TacticBoard> load(bool strict = false);
  void save(std::vector<TacticBoard> boards);
  // As for shots (DeliveriesTable::loadShotsVersioned, encodeShots, saveShotsIfUnchanged): the
  // boards with the version of their list, their text made on any thread, and the save of that
  // text only while the list is still that version, without a change notice (the caller
  // announces it).
  std::vector<TacticBoard> loadVersioned(bool strict, std::uint64_t& version);
  [[nodiscard]] static EncodedList encode(const std::vector<TacticBoard>& boards);
  bool saveIfUnchanged(std::uint64_t version, std::vector<TacticBoard> boards, EncodedList encoded);
  void add(const TacticBoard& board);
  // Records the deletion, then removes the board.
  void remove(const QString& boardId);

 private:
  void require() const;

  TableContext _store;
  CachedList<TacticBoard> _file;
};

}  // namespace brumora
