#pragma once

#include "models/game_discipline.h"
#include "storage/preference_keys.h"

#include <QObject>

namespace brumora {

class PreferenceStore;

// Holds the discipline the home and teams tabs show. A change is stored first and shown after:
// a failed store leaves `current` unchanged and reaches the caller.
class DisciplineService : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kActiveDisciplineKey = prefkey::kActiveDiscipline;

  explicit DisciplineService(PreferenceStore& preferences, QObject* parent = nullptr);

  [[nodiscard]] GameDiscipline current() const { return _current; }
  [[nodiscard]] bool isDoubleMixed() const { return _current == GameDiscipline::doubleMixed; }

  // Reads the stored discipline; a read failure reaches the caller and leaves `current` unchanged.
  void init();
  void switchTo(GameDiscipline discipline);

 Q_SIGNALS:
  void currentChanged(brumora::GameDiscipline discipline);

 private:
  void setCurrent(GameDiscipline discipline);

  PreferenceStore& _preferences;
  GameDiscipline _current = GameDiscipline::classic;
};

}  // namespace brumora
