/*
 * Opens two storages over one temporary folder and one preference store for each test, and turns
 * all they have stored into a map that can be compared.
 */
#include "sync/engine/sync_core_fixture.h"

namespace brumora::test {

void SyncCoreFixture::SetUp() {
  ASSERT_TRUE(_dir.isValid());
  _classic = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
  _dm = std::make_unique<LocalStorage>(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
  _changes.watch(_classic->changes());
  _changes.watch(_dm->changes());
  _stores = SyncStores::of(disciplinesOver(*_classic, *_dm));
}

std::map<QString, QByteArray> SyncCoreFixture::contents() const {
  std::map<QString, QByteArray> out;
  for (const QString& name : QDir(_dir.path()).entryList(QDir::Files, QDir::Name)) {
    QFile f(path(name));
    if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
  }
  for (const QString& key : _prefs.keys()) {
    QString text;
    // Tries one type after another, since a getter throws on a value of another type. The prefix
    // keeps types apart: the text "1" gives "s:1", the number 1 "i:1" and true "b:1".
    try {
      text = "s:" + _prefs.getString(key).value_or(QString());
    } catch (const std::exception&) {
      try {
        text = "l:" + _prefs.getStringList(key).value_or(QStringList()).join(QChar(0x1f));
      } catch (const std::exception&) {
        try {
          text = "i:" + QString::number(_prefs.getInt(key).value_or(0));
        } catch (const std::exception&) {
          text = _prefs.getBool(key).value_or(false) ? "b:1" : "b:0";
        }
      }
    }
    out[QStringLiteral("pref:") + key] = text.toUtf8();
  }
  return out;
}

}  // namespace brumora::test
