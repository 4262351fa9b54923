#pragma once

#include <QString>

#include <optional>

namespace brumora {

// Where the stores keep their files: the data folder (list files) and the preferences file.
// The environment variable BRUMORA_DATA_DIR puts both into the folder it names.
class DataPaths {
 public:
  DataPaths(QString dataDir, QString preferencesFile);
  // A data folder with the preferences file "preferences.json" inside it.
  explicit DataPaths(const QString& dataDir);

  // BRUMORA_DATA_DIR when set; else on Windows the user's documents folder and the per-user
  // configuration folder, elsewhere the XDG data and configuration folders of the application.
  [[nodiscard]] static DataPaths standard();

  [[nodiscard]] const QString& dataDir() const { return _dataDir; }
  [[nodiscard]] const QString& preferencesFile() const { return _preferencesFile; }
  // The folder, "/", the name.
  [[nodiscard]] QString filePath(const QString& name) const;

  // Creates the data folder (owner only) when it is missing; throws StorageError when it cannot.
  void ensureDataDir() const;
  // The same, and an existing data folder that others may enter is made the owner's alone
  // (0700). Run once at start.
  void secureDataDir() const;

  // Why files cannot be written where the stores keep them (the data folder, the folder of the
  // preferences file), naming the folder: found by making and removing a file there, as rights
  // alone do not tell (a read-only disk, an administrator's rights). Nothing when they can.
  [[nodiscard]] std::optional<QString> writeProblem() const;

  // The folder exports are written to: a folder of this user alone (0700) under the temporary
  // location (or under `tempRoot` when one was set), created when missing. Throws StorageError
  // when it cannot be made, or when what is there is not a private folder of this user.
  [[nodiscard]] QString ensureExportDir() const;
  // The same paths with exports under `tempRoot` instead of the system's temporary location.
  [[nodiscard]] DataPaths withTempRoot(QString tempRoot) const;

 private:
  QString _dataDir;
  QString _preferencesFile;
  QString _tempRoot;  // empty: the system's temporary location
};

// The longest file name, in bytes of UTF-8, that files of `folder` may have (255 where the
// system does not tell, and never more).
[[nodiscard]] int fileNameLimit(const QString& folder);

// The file name `stem` followed by `suffix` (which names the kind of file, e.g. "_<time>.json"),
// with `stem` cut short where the whole name would pass `maxBytes` bytes of UTF-8. The cut falls
// between characters as the user sees them, never inside one.
[[nodiscard]] QString fitFileName(const QString& stem, const QString& suffix, int maxBytes);

}  // namespace brumora
