#pragma once

namespace brumora {

// True while synchronisation writes into the stores: their writes then ask for no upload.
[[nodiscard]] bool syncApplying();
void setSyncApplying(bool value);

// Sets `syncApplying` for its lifetime and puts back the value it found, also when the work in
// between throws; spans nest.
class SyncApplyingScope {
 public:
  SyncApplyingScope();
  ~SyncApplyingScope();
  SyncApplyingScope(const SyncApplyingScope&) = delete;
  SyncApplyingScope& operator=(const SyncApplyingScope&) = delete;

 private:
  bool _previous;
};

}  // namespace brumora
