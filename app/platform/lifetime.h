#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace brumora {

// Ties the work a service starts to the service's life. A request sent with `anchor()` as its
// abort object ends when the service goes; a coroutine takes `watch()` before each await and,
// once it resumes, touches nothing of the service unless the watch still holds. Declare it as the
// service's last member, so it goes before everything its coroutines could touch.
class Lifetime {
 public:
  Lifetime() : _anchor(std::make_unique<QObject>()) {}

  [[nodiscard]] const QObject* anchor() const { return _anchor.get(); }
  [[nodiscard]] QPointer<const QObject> watch() const { return _anchor.get(); }
  // Ends the life early, e.g. first thing in the owner's destructor, so nothing resumed while the
  // owner tears down its members takes it for alive. A moved-from lifetime has already ended.
  void end() { _anchor.reset(); }

 private:
  std::unique_ptr<QObject> _anchor;
};

}  // namespace brumora
