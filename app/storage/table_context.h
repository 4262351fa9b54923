#pragma once

namespace brumora {

class DeletionRecords;
class ListFiles;
class PreferenceStore;
class StoreNotices;
struct StoreLayout;

// What the tables of one device store share, owned by the store: its layout (the names of the
// files and preference values), its list files, its preferences, the deletion records and its
// change notices.
struct TableContext {
  const StoreLayout& layout;
  ListFiles& files;
  PreferenceStore& prefs;
  DeletionRecords& deletions;
  StoreNotices& notices;
};

}  // namespace brumora
