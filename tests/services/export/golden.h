#pragma once

// Comparison with checked-in files: on a mismatch the produced bytes are left beside the build's
// test program as "<name>.actual", to diff or to take over after review.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace brumora::test {

inline QByteArray goldenBytes(const QString& name) {
  QFile f(QStringLiteral(BRUMORA_EXPORT_GOLDEN_DIR "/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void expectGolden(const QString& name, const QByteArray& actual) {
  const QByteArray expected = goldenBytes(name);
  if (actual == expected) return;
  QFile out(QStringLiteral(BRUMORA_EXPORT_ACTUAL_DIR "/") + name + QStringLiteral(".actual"));
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(actual);
  ADD_FAILURE() << "differs from golden/" << name.toStdString() << "; produced bytes in "
                << out.fileName().toStdString();
}

}  // namespace brumora::test
