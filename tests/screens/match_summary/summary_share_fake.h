#pragma once

#include "platform/share_service.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace brumora::summary_test {

// A point a test opens to let a waiting share or live page go on.
class Gate : public QObject {
  Q_OBJECT

 public:
  void open() { Q_EMIT opened(); }

 Q_SIGNALS:
  void opened();
};

// Records requests; with a gate, waits there before it finishes, and fails when told to.
class GatedShareService : public FakeShareService {
 public:
  Gate* gate = nullptr;
  bool fail = false;

  QCoro::Task<> shareFile(ShareFileRequest request) override;
  QCoro::Task<> shareText(ShareTextRequest request) override;

 private:
  QCoro::Task<> waitAndMaybeFail();
};

}  // namespace brumora::summary_test
