#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;
class QGraphicsOpacityEffect;
class QPushButton;

namespace brumora {

class Surface;

// The view of a popup route: a barrier over the whole navigator that eats input (and reports a
// tap outside the surface), with the route's surface placed on it. It plays the enter and exit
// transitions itself, so it can outlive its route while leaving. The surface is placed again
// whenever its content asks for another size (a row shown after a choice).
//
// Enter (or the keypad's Enter) that no control inside takes (a text field, the surface itself)
// presses the surface's default button: a QPushButton marked default, shown and enabled, and never
// one drawn as destructive or one whose press removes data.
class PopupView : public QWidget {
  Q_OBJECT

 public:
  enum class Transition { fade, slideUp };
  using Placement = std::function<QRect(const QRect& area)>;

  explicit PopupView(Surface* surface);
  ~PopupView() override;

  [[nodiscard]] Surface* surface() const { return _surface; }
  [[nodiscard]] qreal progress() const { return _progress; }
  [[nodiscard]] qreal dragOffset() const { return _dragOffset; }

  void setPlacement(Placement placement);
  void setBarrierOpacity(qreal opacity);
  void setTransition(Transition transition, std::chrono::milliseconds enter,
                     std::chrono::milliseconds exit);
  void setOnOutsideTap(std::function<void()> onTap) { _onOutsideTap = std::move(onTap); }
  // Called first thing in the destructor, while the view is still whole: whoever keeps a typed
  // pointer drops it here, since the children deleted after it may still send events.
  void setOnGoingAway(std::function<void()> onGoingAway) { _onGoingAway = std::move(onGoingAway); }

  void playEnter();
  // Plays the exit (at once when animations are off) and deletes the view.
  void playExitAndDelete();
  void setDragOffset(qreal offset);

  // The button Enter presses; none when the surface has no safe default.
  [[nodiscard]] QPushButton* defaultButton() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setProgress(qreal progress);
  void relayout();
  void animateTo(qreal target, std::chrono::milliseconds duration, std::function<void()> done);

  Surface* _surface;
  Placement _placement;
  qreal _barrierOpacity = 0.32;
  Transition _transition = Transition::fade;
  std::chrono::milliseconds _enter{150};
  std::chrono::milliseconds _exit{100};
  qreal _progress = 0.0;
  qreal _dragOffset = 0.0;
  bool _pressedOutside = false;
  bool _leaving = false;
  QVariantAnimation* _animation = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  std::function<void()> _onOutsideTap;
  std::function<void()> _onGoingAway;
};

}  // namespace brumora
