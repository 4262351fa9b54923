/*
 * Keeps the chosen discipline in memory and in the preferences. init() and switchTo() both end in
 * setCurrent(), the one place that changes the value and emits the signal.
 */
#include "services/discipline_service.h"

#include "storage/preference_store.h"

namespace brumora {

DisciplineService::DisciplineService(PreferenceStore& preferences, QObject* parent)
    : QObject(parent), _preferences(preferences) {}

void DisciplineService::init() {
  const std::optional<QString> stored =
      _preferences.getString(QString::fromLatin1(kActiveDisciplineKey));
  setCurrent(gameDisciplineFromName(stored));
}

void DisciplineService::switchTo(GameDiscipline discipline) {
  _preferences.setString(QString::fromLatin1(kActiveDisciplineKey), gameDisciplineName(discipline));
  setCurrent(discipline);
}

void DisciplineService::setCurrent(GameDiscipline discipline) {
  // Choosing the current discipline again emits nothing.
  if (discipline == _current) return;
  // Set before the signal, so a slot that calls current() gets the new value.
  _current = discipline;
  Q_EMIT currentChanged(discipline);
}

}  // namespace brumora
