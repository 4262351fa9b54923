#pragma once

#include <QDebug>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace brumora {

namespace detail {

// The one completion of a route: set once, with a value or none. The awaiting coroutine is
// resumed from the event loop, never from inside the navigator's own change, and never after
// its awaiter has been destroyed.
class RouteCompletion : public std::enable_shared_from_this<RouteCompletion> {
 public:
  void complete(std::any value);
  [[nodiscard]] bool isCompleted() const { return _completed; }
  [[nodiscard]] const std::any& value() const { return _value; }

  void setContinuation(std::coroutine_handle<> handle) { _continuation = handle; }
  void clearContinuation(std::coroutine_handle<> handle) {
    if (_continuation == handle) _continuation = {};
  }

 private:
  void resumeLater();

  bool _completed = false;
  std::any _value;
  std::coroutine_handle<> _continuation;
};

}  // namespace detail

// What push() gives: awaiting it yields the route's result, or none when the route was closed
// without one (tapped outside, Esc, removed, replaced, navigator destroyed). Not awaiting it is
// fine: the result is then dropped.
template <class T>
class RouteFuture {
 public:
  explicit RouteFuture(std::shared_ptr<detail::RouteCompletion> state) : _state(std::move(state)) {}
  RouteFuture(RouteFuture&& other) noexcept
      : _state(std::move(other._state)), _handle(std::exchange(other._handle, {})) {}
  RouteFuture(const RouteFuture&) = delete;
  RouteFuture& operator=(const RouteFuture&) = delete;
  RouteFuture& operator=(RouteFuture&&) = delete;
  ~RouteFuture() {
    if (_state && _handle) _state->clearContinuation(_handle);
  }

  [[nodiscard]] bool isCompleted() const { return _state->isCompleted(); }
  // The result once completed; none before that or when the route closed without one.
  [[nodiscard]] std::optional<T> result() const {
    const std::any& value = _state->value();
    if (!value.has_value()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::any>) {
      return value;
    } else {
      if (const T* typed = std::any_cast<T>(&value)) return *typed;
      qWarning("[AppNavigator] route result of an unexpected type dropped");
      return std::nullopt;
    }
  }

  bool await_ready() const noexcept { return _state->isCompleted(); }
  void await_suspend(std::coroutine_handle<> handle) {
    _handle = handle;
    _state->setContinuation(handle);
  }
  std::optional<T> await_resume() {
    _handle = {};
    return result();
  }

 private:
  std::shared_ptr<detail::RouteCompletion> _state;
  std::coroutine_handle<> _handle;
};

}  // namespace brumora
