#pragma once

#include <QString>
#include <QStringList>

namespace brumora::test {

// One run of the storage probe in one of its "...-steps" modes: it makes one change and kills
// itself just before its step `killAt` (a file written, flushed, renamed, linked or removed), or
// makes it whole and says how many steps it took. A run that does neither fails the test.
struct StepProbeRun {
  bool killed = false;
  long steps = -1;   // when it finished: how many steps the change took
  QString killedAt;  // when killed: the step
};
StepProbeRun runStepProbe(const QString& probe, const QStringList& arguments);

// The files a change leaves only while it is under way: the old files kept aside and its record.
QStringList changeLeftovers(const QString& dir);

// Copies the files of `from` into `to` (a test failure for one that cannot be copied).
void copyFolderFiles(const QString& from, const QString& to);

}  // namespace brumora::test
