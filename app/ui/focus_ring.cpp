/*
 * Draws the focus ring as an overlay on a root widget. The application's focusChanged signal leads
 * to follow(), which picks the target and watches it and its ancestors, while eventFilter() tracks
 * whether the keyboard or the mouse was used last. Both lead to refresh(), which has computeRing()
 * work out the ring from the outline given by shapeOf() and asks for a repaint only when the ring
 * changed. paintEvent() draws that stored result and computes nothing itself.
 */
#include "ui/focus_ring.h"

#include "ui/route.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace brumora {

namespace {

struct FocusRingStyle {
  qreal width = 3;
  qreal offset = 2;        // outside the control's edge
  qreal inset = 2;         // inside, for controls that reach the edges (rows, tabs)
  qreal buttonRadius = 20; // full-rounded buttons of the style sheet
  qreal fieldRadius = 4;
  qreal rowRadius = 4;
};
constexpr FocusRingStyle kFocusRingStyle;

// The control's shape in its own coordinates; `outward` rings sit outside it, others inside.
struct Shape {
  QRectF rect;
  qreal radius = 0;
  bool outward = true;
};

// The order of the tests matters: the opt-out property wins over everything, a FocusRingShape over
// its widget class, and QPushButton and QToolButton come before QAbstractButton, from which both
// derive. A widget of no listed kind gets no ring.
std::optional<Shape> shapeOf(QWidget* w) {
  if (w->property("focusShownByBorder").toBool()) return std::nullopt;
  const QRectF all(w->rect());
  // FocusRingShape is no QObject, so qobject_cast cannot find it.
  if (auto* shaped = dynamic_cast<FocusRingShape*>(w)) {
    return Shape{shaped->focusRingRect(), shaped->focusRingRadius(), !shaped->focusRingInside()};
  }
  if (auto* tabs = qobject_cast<QTabBar*>(w)) {
    if (tabs->currentIndex() < 0) return std::nullopt;
    return Shape{QRectF(tabs->tabRect(tabs->currentIndex())), kFocusRingStyle.rowRadius, false};
  }
  if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
    const QModelIndex current = view->currentIndex();
    // Without a current item the ring goes around the whole view, so the focus still shows.
    if (!current.isValid()) return Shape{all, kFocusRingStyle.rowRadius, false};
    // visualRect() answers in viewport coordinates; a frame or a header sets the viewport off from
    // the view's own corner.
    const QRect item = view->visualRect(current).translated(view->viewport()->mapTo(view, QPoint()));
    return Shape{QRectF(item), kFocusRingStyle.rowRadius, false};
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    const QString variant = button->property("variant").toString();
    if (variant == QLatin1String("listRow") || variant == QLatin1String("radioRow")) {
      return Shape{all, kFocusRingStyle.rowRadius, false};
    }
    // Half the height caps the radius: a button 32 px high gets 16, one 48 px high the full 20.
    return Shape{all, qMin(kFocusRingStyle.buttonRadius, all.height() / 2), true};
  }
  if (qobject_cast<QToolButton*>(w) != nullptr) return Shape{all, all.height() / 2, true};
  if (qobject_cast<QAbstractButton*>(w) != nullptr) return Shape{all, kFocusRingStyle.fieldRadius, true};
  if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr ||
      qobject_cast<QComboBox*>(w) != nullptr) {
    return Shape{all, kFocusRingStyle.fieldRadius, true};
  }
  if (qobject_cast<QPlainTextEdit*>(w) != nullptr || qobject_cast<QTextEdit*>(w) != nullptr) {
    return Shape{all, kFocusRingStyle.fieldRadius, false};
  }
  if (qobject_cast<QAbstractSlider*>(w) != nullptr) return Shape{all, all.height() / 2, false};
  return std::nullopt;
}

const QEvent::Type kShapeChanged = static_cast<QEvent::Type>(QEvent::registerEventType());

bool isNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Sent rather than posted, so the ring is placed again before this returns. The layer sees the
// event through its filter on the application and ignores it unless `shape` is the control it
// follows.
void notifyFocusRingShapeChanged(QWidget* shape) {
  QEvent changed(kShapeChanged);
  QCoreApplication::sendEvent(shape, &changed);
}

FocusRingLayer::FocusRingLayer(QWidget* root) : QWidget(root) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // On the application, so that key and mouse presses count whichever widget receives them.
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
  // The colour is read at each painting, so a new theme needs a repaint but no new ring.
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { update(); });
  // focusChanged reports later changes only; this picks up a control that already has the focus.
  follow(QApplication::focusWidget());
}

FocusRingLayer::~FocusRingLayer() {
  // Before QWidget's destructor, which moves the focus as it closes the window.
  disconnect(qApp, nullptr, this, nullptr);
  qApp->removeEventFilter(this);
  unfollow();
}

std::optional<QRectF> FocusRingLayer::ringRect() const {
  if (!_ring) return std::nullopt;
  return _ring->rect;
}

// The stroke is centred on the ring's rectangle, so half its width (1.5 px) lies outside and must
// fit in the clip as well.
bool FocusRingLayer::isRingCut() const {
  if (!_ring) return false;
  const qreal half = kFocusRingStyle.width / 2;
  return !QRectF(_ring->clip).contains(_ring->rect.adjusted(-half, -half, half, half));
}

// A null widget or one in another window leaves no target, and refresh() then removes the ring.
void FocusRingLayer::follow(QWidget* focused) {
  unfollow();
  if (focused != nullptr && focused->window() == window()) {
    _target = focused;
    // Any move, resize, show or hide on the way up to the root may move the control.
    for (QWidget* w = focused; w != nullptr && w != parentWidget(); w = w->parentWidget()) {
      w->installEventFilter(this);
      _watched.append(w);
    }
    // In tab bars and item views the ring surrounds the current tab or item, which can change
    // without any move or resize of the widget.
    if (auto* tabs = qobject_cast<QTabBar*>(focused)) {
      _currentChanged = connect(tabs, &QTabBar::currentChanged, this, &FocusRingLayer::refresh);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(focused); view && view->selectionModel()) {
      _currentChanged = connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                &FocusRingLayer::refresh);
    }
  }
  refresh();
}

// The entries are guarded pointers because a watched widget may be destroyed while it is followed.
void FocusRingLayer::unfollow() {
  for (const QPointer<QObject>& w : std::as_const(_watched)) {
    if (w) w->removeEventFilter(this);
  }
  _watched.clear();
  disconnect(_currentChanged);
  _target = nullptr;
}

std::optional<FocusRingLayer::Ring> FocusRingLayer::computeRing() const {
  QWidget* root = parentWidget();
  QWidget* target = _target;
  if (!_keyboard || target == nullptr || root == nullptr || !target->isVisible() ||
      !root->isAncestorOf(target)) {
    return std::nullopt;
  }
  // A control of a route under a dialog, a sheet or a menu keeps its focus for later but shows
  // no ring over what covers it.
  if (const Route* route = Route::of(target); route != nullptr && !route->isCurrent()) {
    return std::nullopt;
  }
  const std::optional<Shape> shape = shapeOf(target);
  if (!shape) return std::nullopt;
  // The distance from the control's edge to the middle of the stroke: 2 + 1.5 = 3.5 px. Outward, a
  // control of 100 x 40 gets a rectangle of 107 x 47, and the stroke's inner edge lies 2 px off
  // the control; inside, the same distance is taken off each side.
  const qreal grow = shape->outward ? kFocusRingStyle.offset + kFocusRingStyle.width / 2
                                    : -(kFocusRingStyle.inset + kFocusRingStyle.width / 2);
  QRectF rect = shape->rect.adjusted(-grow, -grow, grow, grow).translated(target->mapTo(root, QPoint()));
  // At the window's edge the whole stroke stays inside the window, moved inwards over the control.
  const qreal half = kFocusRingStyle.width / 2;
  rect &= QRectF(root->rect()).adjusted(half, half, -half, -half);
  // Nothing is left when the control lies wholly outside the root.
  if (rect.isEmpty()) return std::nullopt;
  // A control scrolled partly out of its view shows only the visible part of its ring; where it
  // lies wholly inside the view, its ring reaches past the view's edge like anywhere else.
  const int spill = static_cast<int>(std::ceil(kFocusRingStyle.offset + kFocusRingStyle.width)) + 1;
  const QRect shown = shape->rect.toAlignedRect().translated(target->mapTo(root, QPoint()));
  QRect clip = root->rect();
  // An ancestor whose parent is a scroll area is taken as that area's viewport. Nested areas each
  // narrow the clip further.
  for (QWidget* w = target->parentWidget(); w != nullptr && w != root; w = w->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) != nullptr) {
      const QRect port(w->mapTo(root, QPoint()), w->size());
      // Each side is decided alone. With a viewport from x = 0 to 199 and a control from 150 to
      // 250, the left side gets 6 px of spill, while the right side is cut exactly at the
      // viewport's edge.
      clip &= port.adjusted(shown.left() >= port.left() ? -spill : 0, shown.top() >= port.top() ? -spill : 0,
                            shown.right() <= port.right() ? spill : 0,
                            shown.bottom() <= port.bottom() ? spill : 0);
    }
  }
  // The radius changes by the same 3.5 px, which keeps the corners parallel to the control's: 20
  // becomes 23.5 outward, 4 becomes 0.5 inside. Smaller inside radii stop at 0.
  return Ring{rect, qMax<qreal>(0, shape->radius + grow), clip};
}

void FocusRingLayer::refresh() {
  const std::optional<Ring> before = _ring;
  _ring = computeRing();
  if (before.has_value() == _ring.has_value() &&
      (!before || (before->rect == _ring->rect && before->clip == _ring->clip))) {
    return;
  }
  const int margin = static_cast<int>(kFocusRingStyle.width) + 2;
  // The old place is repainted as well as the new one, or the former ring would stay on screen.
  if (before) update(before->rect.toAlignedRect().adjusted(-margin, -margin, margin, margin));
  if (_ring) update(_ring->rect.toAlignedRect().adjusted(-margin, -margin, margin, margin));
}

// The layer filters both the application and the watched widgets, so one event can come here
// twice; the second time refresh() finds the ring unchanged.
bool FocusRingLayer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (!_keyboard && isNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
        _keyboard = true;
        refresh();
      }
      break;
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Focus that arrives by Tab or a shortcut counts as keyboard use even when no navigation key
      // was seen.
      if (!_keyboard && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::ShortcutFocusReason)) {
        _keyboard = true;
        refresh();
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (_keyboard) {
        _keyboard = false;
        refresh();
      }
      break;
    default:
      if (event->type() == kShapeChanged && watched == _target) refresh();
      break;
  }
  // The first switch takes input from any widget; this one concerns only the target and its
  // ancestors, whose geometry or visibility decides where the ring goes.
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (_target != nullptr && _watched.contains(watched)) refresh();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRingLayer::paintEvent(QPaintEvent*) {
  if (!_ring) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(_ring->clip);
  p.setPen(QPen(themeColor(this, &ColorRoles::secondary), kFocusRingStyle.width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(_ring->rect, _ring->radius, _ring->radius);
}

}  // namespace brumora
