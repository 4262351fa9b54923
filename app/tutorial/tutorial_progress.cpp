/*
 * Reads and writes the finished lessons and the offer flag in the preference store. The list is
 * loaded at first use and then served from memory. A value that can't be read as a list counts as
 * empty and is copied to a second key just before the next newly finished lesson overwrites it.
 */
#include "tutorial/tutorial_progress.h"

#include "storage/preference_store.h"

#include <QDebug>

namespace brumora {

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
}  // namespace

TutorialProgress::TutorialProgress(PreferenceStore& preferences) : _preferences(preferences) {}

const QStringList& TutorialProgress::cached() const {
  if (!_done) {
    try {
      _done = _preferences.getStringList(key(kDoneKey)).value_or(QStringList());
    } catch (const PreferenceError& error) {
      // A value of another type: shown as nothing finished, set aside before it is replaced.
      qWarning().noquote() << "[TutorialProgress] finished lessons unreadable:" << error.what();
      _done = QStringList();
      _damaged = true;
    }
  }
  return *_done;
}

// Tries the value as string, then int, then bool; a PreferenceError from one try leads to the
// next, and after the third the value is given up.
void TutorialProgress::keepDamagedValue() {
  if (!_damaged) return;
  const QString from = key(kDoneKey);
  const QString to = from + QStringLiteral(".damaged");
  // The typed store offers no raw read: try the scalar types a damaged value can hold.
  try {
    if (auto s = _preferences.getString(from)) _preferences.setString(to, *s);
  } catch (const PreferenceError&) {
    try {
      if (auto i = _preferences.getInt(from)) _preferences.setInt(to, *i);
    } catch (const PreferenceError&) {
      try {
        if (auto b = _preferences.getBool(from)) _preferences.setBool(to, *b);
      } catch (const PreferenceError&) {
      }
    }
  }
  // Reached even when no try succeeded, so later marks don't attempt the copy again.
  _damaged = false;
}

void TutorialProgress::markDone(const QString& id) {
  // Has to come first: cached() fills `_done`, which is dereferenced below, and may set `_damaged`
  // for keepDamagedValue.
  if (cached().contains(id)) return;
  QStringList next = *_done;
  next.append(id);
  keepDamagedValue();
  // If this throws, the cache still lacks the id, so a retry isn't mistaken for a duplicate.
  _preferences.setStringList(key(kDoneKey), next);
  _done = std::move(next);
}

QStringList TutorialProgress::doneIds() const { return cached(); }

QSet<QString> TutorialProgress::loadDone() const {
  const QStringList& ids = cached();
  return QSet<QString>(ids.begin(), ids.end());
}

// Leaves an empty list in the cache, not an unset one, so the next read needs no store access. A
// damaged value is dropped here without a copy.
void TutorialProgress::reset() {
  _preferences.remove(key(kDoneKey));
  _done = QStringList();
  _damaged = false;
}

// Not cached: each call asks the store, and a missing or unreadable flag counts as not shown.
bool TutorialProgress::offerShown() const {
  try {
    return _preferences.getBool(key(kOfferShownKey)).value_or(false);
  } catch (const PreferenceError& error) {
    qWarning().noquote() << "[TutorialProgress] offer flag unreadable:" << error.what();
    return false;
  }
}

void TutorialProgress::markOfferShown() { _preferences.setBool(key(kOfferShownKey), true); }

}  // namespace brumora
