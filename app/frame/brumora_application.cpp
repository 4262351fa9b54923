/*
 * Wraps Qt's event delivery so that an escaping exception becomes a ToolkitErrors report with an
 * empty stack and the event counts as unhandled.
 */
#include "frame/brumora_application.h"

#include "frame/error_capture.h"

namespace brumora {

BrumoraApplication::BrumoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BrumoraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ToolkitErrors::report({describeException(std::current_exception()), {}});
    return false;
  }
}

}  // namespace brumora
