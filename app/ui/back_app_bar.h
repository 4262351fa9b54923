#pragma once

#include <QString>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace brumora {

// Sizes of a page's top bar with a back arrow.
struct BackAppBarStyle {
  int height = 56;
  int padLeft = 8;  // room for the back button's focus ring at the window edge
  int padRight = 8;
  int gap = 12;     // keeps the back button's focus ring clear of the title
  int iconSize = 24;
  bool autoRaise = false;
  int buttonSide = 0;       // the back button's fixed width and height; 0: its own size
  bool closesRoute = true;  // a press closes the page's route; otherwise the caller connects it
  QString backName;         // the back button's object name
};

// A page's top bar: the back arrow at the left, then what the caller adds to `row` (the title
// first, with `addTitle`). The bar is a child of `page`; the caller places it.
struct BackAppBar {
  QWidget* bar = nullptr;
  QHBoxLayout* row = nullptr;
  QToolButton* back = nullptr;

  [[nodiscard]] static BackAppBar build(QWidget* page, const BackAppBarStyle& style = {});
  // Adds the title, taking the room the arrow leaves.
  void addTitle(QWidget* title) const;
};

}  // namespace brumora
