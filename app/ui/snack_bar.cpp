/*
 * Shows queued messages one at a time in a bar near the bottom of the window. _current holds the
 * shown message and _queue the waiting ones; showNext moves one across and starts its timer, and
 * the timer, the action button and outside callers all end it through hideCurrentSnackBar, which
 * then shows the next. Anchors report their own changes through an event filter, and the bar's
 * position is worked out afresh each time.
 */
#include "ui/snack_bar.h"

#include "platform/clock.h"
#include "ui/card.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace brumora {
namespace {

struct SnackBarStyle {
  int margin = 16;       // to the window edges
  int maxWidth = 560;
  int minHeight = 48;
  qreal radius = 4;
  QMargins padding{16, 6, 8, 6};
};
constexpr SnackBarStyle kSnackBarStyle;

constexpr const char* kAnchorProperty = "snackBarAnchor";

// Owned by one anchor: tells the snack-bar layer of the root the anchor lies under when the
// anchor appears, disappears, moves or changes size.
class AnchorWatcher : public QObject {
 public:
  // The anchor is the parent, so the watcher is deleted together with it.
  explicit AnchorWatcher(QWidget* anchor) : QObject(anchor) { anchor->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        // The layer is a child of the root every anchor lies under.
        for (QWidget* w = qobject_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
          if (auto* layer = w->findChild<SnackBarLayer*>(QString(), Qt::FindDirectChildrenOnly)) {
            layer->followAnchors();
          }
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void markAsSnackBarAnchor(QWidget* widget) {
  // The property doubles as a guard: marking a widget twice adds no second watcher.
  if (widget->property(kAnchorProperty).toBool()) return;
  widget->setProperty(kAnchorProperty, true);
  new AnchorWatcher(widget);
}

SnackBarLayer::SnackBarLayer(Clock& clock, QWidget* parent)
    : QWidget(parent), _clock(clock), _label(new QLabel()), _action(new QPushButton()) {
  markAsCard(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSnackBarStyle.padding);
  row->setSpacing(8);
  // Messages carry names and server texts: shown as they stand, never as markup.
  _label->setTextFormat(Qt::PlainText);
  _label->setWordWrap(true);
  _label->setFont(appFont(TextStyle::bodyMedium));
  _label->setObjectName(QStringLiteral("snackBarMessage"));
  _label->setProperty("textRole", QStringLiteral("inverse"));
  row->addWidget(_label, 1);
  _action->setObjectName(QStringLiteral("snackBarAction"));
  _action->setProperty("variant", QStringLiteral("inverse"));
  _action->setCursor(Qt::PointingHandCursor);
  row->addWidget(_action);
  connect(_action, &QPushButton::clicked, this, [this] {
    // The action is copied first because hiding resets _current and may already put the next
    // message there. It runs last, so a bar it requests queues behind those already waiting.
    std::function<void()> onAction = _current ? _current->onAction : nullptr;
    hideCurrentSnackBar();
    if (onAction) onAction();
  });
  hide();
}

SnackBarLayer::~SnackBarLayer() = default;

void SnackBarLayer::showSnackBar(SnackBarOptions options) {
  _queue.push_back(std::move(options));
  if (!_current) showNext();
}

void SnackBarLayer::hideCurrentSnackBar() {
  if (!_current) return;
  _timer.reset();
  _current.reset();
  hide();
  showNext();
}

void SnackBarLayer::clearSnackBars() {
  // The queue must be emptied first, since hiding the current bar would otherwise show the next
  // one.
  _queue.clear();
  hideCurrentSnackBar();
}

QString SnackBarLayer::currentMessage() const { return _current ? _current->message : QString(); }

void SnackBarLayer::showNext() {
  if (_queue.empty()) return;
  _current = std::move(_queue.front());
  _queue.pop_front();
  _label->setText(keepDashesAttached(_current->message));
  _action->setText(_current->actionLabel);
  _action->setVisible(!_current->actionLabel.isEmpty());
  // Placed before it is shown, so the bar does not appear at the previous message's size.
  updateGeometryInArea();
  show();
  // Its place among the window layers is AppRoot's to decide; it is not raised here.
  _timer = _clock.callAfter(_current->duration, [this] {
    _timer.reset();
    hideCurrentSnackBar();
  });
}

void SnackBarLayer::placeIn(const QRect& area) {
  _area = area;
  updateGeometryInArea();
}

int SnackBarLayer::bottomAboveAnchors() const {
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge below
  // it.
  int bottom = _area.bottom() + 1;
  QWidget* root = parentWidget();
  if (root == nullptr) return bottom;
  for (QWidget* anchor : root->findChildren<QWidget*>()) {
    if (!anchor->property(kAnchorProperty).toBool() || !anchor->isVisibleTo(root)) continue;
    const int top = anchor->mapTo(root, QPoint(0, 0)).y();
    // The highest qualifying anchor wins. One that starts at or above the top of the area is
    // ignored, as it would leave no room for the bar.
    if (top > _area.top() && top < bottom) bottom = top;
  }
  return bottom;
}

void SnackBarLayer::followAnchors() { updateGeometryInArea(); }

void SnackBarLayer::updateGeometryInArea() {
  if (_area.isEmpty() || !_current) return;
  // An area 400 px wide gives a bar of 368 px; one of 1000 px gives the maximum of 560, centred
  // 220 px from the left.
  const int width = qMin(_area.width() - 2 * kSnackBarStyle.margin, kSnackBarStyle.maxWidth);
  // The layout reports the height that the wrapped text needs at this width, so long messages grow
  // the bar upwards.
  const int height = qMax(kSnackBarStyle.minHeight, layout()->totalHeightForWidth(width));
  setGeometry(_area.left() + (_area.width() - width) / 2,
              bottomAboveAnchors() - kSnackBarStyle.margin - height, width, height);
}

void SnackBarLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kSnackBarStyle.radius, kSnackBarStyle.radius);
  p.fillPath(path, themeColor(this, &ColorRoles::inverseSurface));
}

}  // namespace brumora

