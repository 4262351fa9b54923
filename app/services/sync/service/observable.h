#pragma once

#include <QObject>

#include <utility>

namespace brumora {

// The signal half of an observable value (templates cannot declare signals).
class ObservableSignal : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  void changed();
};

// A value that tells its listeners when it changes; setting an equal value tells nobody.
template <class T>
class Observable : public ObservableSignal {
 public:
  explicit Observable(T initial = T{}) : _value(std::move(initial)) {}

  [[nodiscard]] const T& value() const { return _value; }
  [[nodiscard]] const T& operator()() const { return _value; }
  void set(T value) {
    if (value == _value) return;
    _value = std::move(value);
    Q_EMIT changed();
  }

 private:
  T _value;
};

}  // namespace brumora
