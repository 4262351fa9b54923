/*
 * Turns one preference value into a JSON list and back, announces what was written, and copies an
 * unreadable value to a second key before it is replaced.
 */
#include "storage/preference_list.h"

#include "storage/storage_error.h"
#include "storage/store_notices.h"
#include "storage/table_context.h"

#include <QDateTime>

namespace brumora::preference_list {

json::Array parse(const QString& text, const QString& key) {
  json::Value value = json::parse(text, key.toStdString());
  // Valid JSON of another kind, such as an object, fails with the same error family as broken
  // text.
  if (!value.is_array()) throw json::FormatError("Not a JSON list", key.toStdString());
  return std::move(value.get_array());
}

void write(const TableContext& store, StoreList list, const QString& key, const std::string& text) {
  store.prefs.setString(key, QString::fromStdString(text));
  // Comes after setString, which throws on failure, so a list that was not stored is not
  // announced.
  store.notices.announce(list, store.notices.touching());
}

void reportLost(const PreferenceStore& prefs, const QString& key) {
  if (const std::optional<QString> copy = prefs.damagedCopy()) {
    throw StorageError(QStringLiteral("The stored preferences could not be read and were kept as "
                                      "%1; %2 are not read from there")
                           .arg(*copy, key)
                           .toStdString());
  }
}

void keepAside(PreferenceStore& prefs, const QString& key, const QString& current) {
  QString aside = key + QStringLiteral(".damaged");
  // An earlier copy with other text is not overwritten: for key "scores" the new one goes to
  // "scores.damaged-" and fourteen digits of local time. The same text reuses the plain name.
  if (const auto old = prefs.getString(aside); old && old != current) {
    aside += QLatin1Char('-') +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
  }
  prefs.setString(aside, current);
  qWarning("Damaged preference %s was kept as %s", qUtf8Printable(key), qUtf8Printable(aside));
}

}  // namespace brumora::preference_list
