#pragma once

#include <QObject>

namespace brumora {

// The observable values synchronisation publishes for the shell: `revision` rises after a run
// that received or deleted data (the shell reloads its team lists); `reset` rises after an
// account change replaced the local data (the shell rebuilds all four tabs). One per
// application context.
class SyncNotifiers : public QObject {
  Q_OBJECT

 public:
  SyncNotifiers() = default;

  [[nodiscard]] int revision() const { return _revision; }
  [[nodiscard]] int reset() const { return _reset; }
  void raiseRevision();
  void raiseReset();

 Q_SIGNALS:
  void revisionChanged(int revision);
  void resetChanged(int reset);

 private:
  int _revision = 0;
  int _reset = 0;
};

}  // namespace brumora
