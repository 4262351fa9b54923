/*
 * Keeps the tactics boards as one cached list, in a store whose layout names a file for them.
 * Calls that reach the list go through `require` first, except `load`, which gives an empty list
 * where no boards are kept. Adding or removing one board settles its deletion record first, then
 * changes the list with the board's id set for the notice. A save prepared elsewhere runs
 * `loadVersioned`, `encode`, `saveIfUnchanged`, carrying the version from the first to the last.
 */
#include "storage/tactic_boards_table.h"

#include "storage/cached_list_impl.h"

#include "storage/deletion_records.h"
#include "storage/store_layout.h"
#include "storage/store_notices.h"

#include <span>
#include <stdexcept>

namespace brumora {

// Boards have no game id: only the operations on whole records are compiled.
template std::shared_ptr<const std::vector<TacticBoard>> CachedList<TacticBoard>::share(ListFiles&,
                                                                                 bool);
template std::vector<TacticBoard> CachedList<TacticBoard>::copyVersioned(ListFiles&, bool,
                                                                         std::uint64_t&);
template void CachedList<TacticBoard>::save(ListFiles&, std::vector<TacticBoard>);
template EncodedList CachedList<TacticBoard>::encodeList(const std::vector<TacticBoard>&);
template bool CachedList<TacticBoard>::saveIfUnchanged(ListFiles&, std::uint64_t,
                                                       std::vector<TacticBoard>, EncodedList,
                                                       std::optional<bool>);
template void CachedList<TacticBoard>::append(ListFiles&, std::span<const TacticBoard>);

TacticBoardsTable::TacticBoardsTable(const TableContext& store)
    : _store(store), _file(store.layout.tacticBoardsFile) {
  // Registered under the file's name, so a layout with an empty name has to skip it.
  if (kept()) _store.files.validateWith<TacticBoard>(_store.layout.tacticBoardsFile);
}

TacticBoardsTable::~TacticBoardsTable() = default;

bool TacticBoardsTable::kept() const { return !_store.layout.tacticBoardsFile.isEmpty(); }

void TacticBoardsTable::require() const {
  if (!kept()) {
    // For the mixed-doubles layout this reads "Tactics boards are not kept by the double_mixed
    // store".
    throw std::logic_error("Tactics boards are not kept by the " +
                           _store.layout.documentDiscipline.toStdString() + " store");
  }
}

std::vector<TacticBoard> TacticBoardsTable::load(bool strict) {
  if (!kept()) return {};
  // Copied from a share: the synchronisation may replace the list on its worker meanwhile.
  const std::shared_ptr<const std::vector<TacticBoard>> boards = _file.share(_store.files, strict);
  return *boards;
}

void TacticBoardsTable::save(std::vector<TacticBoard> boards) {
  require();
  _file.save(_store.files, std::move(boards));
}

std::vector<TacticBoard> TacticBoardsTable::loadVersioned(bool strict, std::uint64_t& version) {
  require();
  return _file.copyVersioned(_store.files, strict, version);
}

EncodedList TacticBoardsTable::encode(const std::vector<TacticBoard>& boards) {
  return CachedList<TacticBoard>::encodeList(boards);
}

// `encoded` must be the text of these same `boards`.
bool TacticBoardsTable::saveIfUnchanged(std::uint64_t version, std::vector<TacticBoard> boards,
                                        EncodedList encoded) {
  require();
  // Lives until the save has returned; being per thread, it quiets no other thread's writes.
  const StoreNotices::Quiet quiet;
  return _file.saveIfUnchanged(_store.files, version, std::move(boards), std::move(encoded));
}

void TacticBoardsTable::add(const TacticBoard& board) {
  require();
  // Before the append, so that a failure here leaves the list untouched.
  _store.deletions.unmarkTacticDeleted(board.id);
  // Must outlive the append, as its destructor puts the previous ids back.
  const StoreNotices::Touching touching(_store.notices, {board.id});
  _file.append(_store.files, std::span(&board, 1));
}

void TacticBoardsTable::remove(const QString& boardId) {
  require();
  _store.deletions.markTacticDeleted(boardId);
  const StoreNotices::Touching touching(_store.notices, {boardId});
  // Takes out every board with this id. For an id no board has, nothing matches, but the deletion
  // is already marked.
  _file.removeIf(_store.files, [&](const TacticBoard& b) { return b.id == boardId; });
}

}  // namespace brumora
