#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;

namespace brumora {

// The application-wide scrolling rule: a mouse drag on any list or page scrolls it, as a finger
// would. Presses on buttons, text fields, sliders, widgets with the property "ownsMouseDrags"
// and the like keep their own meaning; a drag
// that scrolled does not end in a click.
class AppScrollBehavior : public QObject {
  Q_OBJECT

 public:
  // Installs the rule for the whole application (once).
  static void install();
  explicit AppScrollBehavior(QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QAbstractScrollArea> _area;
  QPoint _pressGlobal;
  QPoint _startValues;
  bool _dragging = false;
  const QEvent* _lastPress = nullptr;  // identity only, never dereferenced
};

}  // namespace brumora
