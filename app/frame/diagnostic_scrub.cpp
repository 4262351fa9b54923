#include "frame/diagnostic_scrub.h"

#include "services/privacy/sensitive_text.h"

#include <QtGlobal>

namespace brumora {
namespace {

const SensitiveTextScrubber* gScrubber = nullptr;
QtMessageHandler gPrevious = nullptr;
bool gInstalled = false;

void scrubbedHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // A line written while scrubbing (a preference read that warns) passes as it is.
  thread_local bool scrubbing = false;
  QString clean;
  if (scrubbing || gScrubber == nullptr) {
    clean = message;
  } else {
    scrubbing = true;
    // Lines from worker threads too: the scrubber's values may be read on any thread.
    clean = gScrubber->scrub(message);
    scrubbing = false;
  }
  // Qt hands back its default handler when none was installed before.
  if (gPrevious != nullptr) gPrevious(type, context, clean);
}

}  // namespace

void installDiagnosticScrub(const SensitiveTextScrubber& scrubber) {
  gScrubber = &scrubber;
  if (gInstalled) return;
  gInstalled = true;
  gPrevious = qInstallMessageHandler(&scrubbedHandler);
}

}  // namespace brumora
