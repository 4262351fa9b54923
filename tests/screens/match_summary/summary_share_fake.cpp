/*
 * Both share calls record their request first and then end alike: an optional wait at the gate,
 * then an optional failure.
 */
#include "summary_share_fake.h"

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace brumora::summary_test {

QCoro::Task<> GatedShareService::shareFile(ShareFileRequest request) {
  files << request;
  co_await waitAndMaybeFail();
}

QCoro::Task<> GatedShareService::shareText(ShareTextRequest request) {
  texts << request;
  co_await waitAndMaybeFail();
}

QCoro::Task<> GatedShareService::waitAndMaybeFail() {
  if (gate != nullptr) co_await qCoro(gate, &Gate::opened);
  // Read after the wait, so a test can still set it while the share hangs.
  if (fail) throw std::runtime_error("no application took it");
}

}  // namespace brumora::summary_test
