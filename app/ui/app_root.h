#pragma once

#include <QPointer>
#include <QWidget>

namespace brumora {

class AppNavigator;
class Clock;
class FocusRingLayer;
class SnackBarLayer;

// The content of the main window. Layers, bottom to top: the navigator (pages, then popups),
// the keyboard focus ring, the snack bars, and an optional overlay above everything (the tutorial), which must let mouse
// events through where it draws nothing.
//
// The back action (Esc, the mouse Back button) anywhere in the window, whichever widget has the
// keyboard focus (or none), closes the top route; when the root page is on top and does not take
// it, `backUnhandled` is emitted.
//
// Enter (and the keypad's Enter) presses the focused button of this window, whatever kind it is,
// except a button whose press removes data (markRemovesData), which Enter leaves alone;
// elsewhere it goes to the focused control as usual (a dialog presses its default button when no
// control takes it, see PopupView).
class AppRoot : public QWidget {
  Q_OBJECT

 public:
  explicit AppRoot(Clock& clock, QWidget* parent = nullptr);
  ~AppRoot() override;

  [[nodiscard]] AppNavigator& navigator() const { return *_navigator; }
  [[nodiscard]] SnackBarLayer& snackBars() const { return *_snackBars; }
  [[nodiscard]] FocusRingLayer& focusRing() const { return *_focusRing; }

  // Takes the overlay that lies above every route and snack bar; replaces any earlier one.
  void setOverlay(QWidget* overlay);
  [[nodiscard]] QWidget* overlay() const { return _overlay; }

  // Runs the back action; true when a route took it.
  bool handleBack();

 Q_SIGNALS:
  void backUnhandled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutLayers();
  [[nodiscard]] bool ownsEventTarget(QObject* watched) const;

  AppNavigator* _navigator;
  SnackBarLayer* _snackBars;
  FocusRingLayer* _focusRing;
  QPointer<QWidget> _overlay;
};

}  // namespace brumora
