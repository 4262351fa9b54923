#pragma once

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace brumora {

// Where a control's focus ring goes, for controls whose shape is not their rectangle (a switch's
// track, a navigation item's pill). In the control's own coordinates.
class FocusRingShape {
 public:
  virtual ~FocusRingShape() = default;
  [[nodiscard]] virtual QRectF focusRingRect() const = 0;
  [[nodiscard]] virtual qreal focusRingRadius() const = 0;
  // Drawn inside the rectangle rather than around it (a cell in a row without room around it).
  [[nodiscard]] virtual bool focusRingInside() const { return false; }
};

// Tells the focus ring that `shape`'s ring moved within it (a list's current row changed).
void notifyFocusRingShapeChanged(QWidget* shape);

// The Material focus ring (3 px in the secondary colour, 2 px off the control's edge) around the
// kit control that has the keyboard focus: buttons, icon buttons, switches, tabs, list rows and
// views, text fields, and every FocusRingShape. A control whose focused state its own border
// already shows, and over whose edge a label sits (a field with a floating label), opts out with
// the property "focusShownByBorder" set to true. Shown only while the user works with the keyboard:
// a key press (Tab, arrows) shows it, a mouse press hides it until the next key. It lies above the
// routes and below the snack bars of its root and lets every mouse event through. The ring stays
// inside the root (it moves inwards at the window's edge), is cut only where a scroll area cuts its
// control, and is never drawn for a control of a route that another route now covers.
class FocusRingLayer : public QWidget {
  Q_OBJECT

 public:
  explicit FocusRingLayer(QWidget* root);
  ~FocusRingLayer() override;

  // The ring as drawn now, in the root's coordinates; none while no ring is shown.
  [[nodiscard]] std::optional<QRectF> ringRect() const;
  // Whether part of the shown ring is cut away (its control is scrolled partly out of view).
  [[nodiscard]] bool isRingCut() const;
  // Places the ring again (the routes above the focused control changed).
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Ring {
    QRectF rect;
    qreal radius = 0;
    QRect clip;
  };

  void follow(QWidget* focused);
  void unfollow();
  [[nodiscard]] std::optional<Ring> computeRing() const;

  QPointer<QWidget> _target;
  QList<QPointer<QObject>> _watched;
  QMetaObject::Connection _currentChanged;
  bool _keyboard = false;
  std::optional<Ring> _ring;
};

}  // namespace brumora
