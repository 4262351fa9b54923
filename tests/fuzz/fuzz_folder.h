#pragma once

// A fresh data folder for one input, and the bytes of every file in it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <map>

namespace brumora::fuzz {

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// File name to content, for every file of the folder.
inline std::map<QString, QByteArray> folderContent(const QString& dir) {
  std::map<QString, QByteArray> content;
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    content[name] = readFile(dir + "/" + name);
  }
  return content;
}

// Whether some file of the folder holds exactly these bytes.
inline bool folderKeeps(const QString& dir, const QByteArray& bytes) {
  for (const auto& [name, content] : folderContent(dir)) {
    if (content == bytes) return true;
  }
  return false;
}

}  // namespace brumora::fuzz
