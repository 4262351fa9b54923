#pragma once

#include "storage/preference_keys.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace brumora {

class PreferenceStore;

// Which lessons are finished and whether the first-start offer was made, kept in the preference
// store. The list is read once and cached; every change is written through before the cache
// takes it, so a reader right after a lesson (the hub) sees its mark. Writes that fail throw
// PreferenceError and leave the cache as it was.
class TutorialProgress {
 public:
  static constexpr const char* kDoneKey = prefkey::kTutorialLessonsDone;
  static constexpr const char* kOfferShownKey = prefkey::kTutorialOfferShown;

  explicit TutorialProgress(PreferenceStore& preferences);

  // Adds `id` at the end of the finished list unless it is in it already.
  void markDone(const QString& id);
  // The ids of the finished lessons, in the order they were first finished.
  [[nodiscard]] QStringList doneIds() const;
  [[nodiscard]] QSet<QString> loadDone() const;
  [[nodiscard]] bool isDone(const QString& id) const { return doneIds().contains(id); }
  // Forgets every finished lesson; the offer flag stays.
  void reset();

  [[nodiscard]] bool offerShown() const;
  void markOfferShown();

 private:
  const QStringList& cached() const;
  void keepDamagedValue();

  PreferenceStore& _preferences;
  mutable std::optional<QStringList> _done;
  mutable bool _damaged = false;
};

}  // namespace brumora
