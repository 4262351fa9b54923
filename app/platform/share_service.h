#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace brumora {

struct ShareFileRequest {
  QString path{};
  QString mimeType{};
  QString subject{};
  QString text{};  // optional text offered beside the file
};

struct ShareTextRequest {
  QString text{};
  QString subject{};
};

// Hands a file or a text to the user's other applications. Completes when the user has finished
// with the share choice (or dismissed it); failures of the chosen action reach the caller.
class ShareService {
 public:
  virtual ~ShareService() = default;

  virtual QCoro::Task<> shareFile(ShareFileRequest request) = 0;
  virtual QCoro::Task<> shareText(ShareTextRequest request) = 0;
};

// Records every request.
class FakeShareService : public ShareService {
 public:
  QList<ShareFileRequest> files;
  QList<ShareTextRequest> texts;

  QCoro::Task<> shareFile(ShareFileRequest request) override {
    files << request;
    co_return;
  }
  QCoro::Task<> shareText(ShareTextRequest request) override {
    texts << request;
    co_return;
  }
};

}  // namespace brumora
