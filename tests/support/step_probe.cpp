/*
 * Runs a probe as a separate process, so that it can die midway without taking the test along, and
 * handles the files around such runs.
 */
#include "support/step_probe.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace brumora::test {

StepProbeRun runStepProbe(const QString& probe, const QStringList& arguments) {
  QProcess process;
  process.start(probe, arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  StepProbeRun run;
  run.killed = process.exitStatus() == QProcess::CrashExit;
  const QByteArray said = process.readAllStandardOutput();
  // "steps 12 x" gives 12; output without the prefix leaves -1, which fails the test unless the
  // probe was killed.
  if (said.startsWith("steps ")) run.steps = said.mid(6).split(' ').front().toLong();
  run.killedAt = QString::fromUtf8(process.readAllStandardError()).trimmed();
  if (!run.killed && run.steps < 0) ADD_FAILURE() << said.toStdString();
  return run;
}

QStringList changeLeftovers(const QString& dir) {
  return QDir(dir).entryList({"*.before-*", "*.journal"}, QDir::Files);
}

void copyFolderFiles(const QString& from, const QString& to) {
  for (const QString& name : QDir(from).entryList(QDir::Files)) {
    // QFile::copy does not overwrite, so a name already in the target fails too.
    ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
  }
}

}  // namespace brumora::test
