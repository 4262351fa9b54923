#pragma once

#include "ui/theme.h"

#include <QWidget>

namespace brumora {

// A test's own theme: the theme of the windows it is set on (`on`). Once applied (built with a
// brightness, or `apply`), it is Qt's look too (palette and style sheet), light again when it goes.
class TestTheme {
 public:
  TestTheme() = default;
  explicit TestTheme(Brightness brightness) { apply(brightness); }
  ~TestTheme() {
    if (_applied) _theme.apply(Brightness::light);
  }
  TestTheme(const TestTheme&) = delete;
  TestTheme& operator=(const TestTheme&) = delete;

  void apply(Brightness brightness) {
    _theme.apply(brightness);
    _applied = true;
  }
  // Makes this the theme of `window` (a test's top-level widget) and of everything in it.
  QWidget& on(QWidget& window) {
    AppTheme::setOn(&window, &_theme);
    return window;
  }
  [[nodiscard]] AppTheme& theme() { return _theme; }

 private:
  AppTheme _theme;
  bool _applied = false;
};

}  // namespace brumora
