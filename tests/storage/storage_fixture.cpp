/*
 * Gives tests a LocalStorage over a temporary folder, plus helpers that read, write and inspect
 * the files it leaves there. SetUp checks the folder before it opens the classic store. The stores
 * opened by SetUp and by reopen() feed one change log, so upload counts taken from it span both.
 */
#include "storage_fixture.h"

namespace brumora::test {

ino_t inodeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty bytes, the same result as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

void StoreFixture::SetUp() {
  ASSERT_TRUE(_dir.isValid());
  _store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
  _changes.watch(_store->changes());
}

QStringList StoreFixture::filesInDir() const {
  return QDir(_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::unique_ptr<LocalStorage> StoreFixture::reopen() {
  auto store = std::make_unique<LocalStorage>(GameDiscipline::classic, DataPaths(_dir.path()), _prefs);
  _changes.watch(store->changes());
  return store;
}

ImportResult StoreFixture::importText(const QString& text) {
  LocalStorage doubleMixed(GameDiscipline::doubleMixed, DataPaths(_dir.path()), _prefs);
  return _store->importAllDataFromJsonString(text, doubleMixed);
}

}  // namespace brumora::test
