/*
 * Builds the modal routes: each puts its content in a surface's vertical layout, hands that
 * surface to a PopupView and gives the view a placement function and a transition. The route
 * decides when to close, while the view draws, animates and reports taps outside. didInstall()
 * starts the entrance and didLeave() the exit, after which the view deletes itself, possibly later
 * than the route. Both sides therefore cut their link on destruction: the view clears _popupView,
 * and the route removes that callback.
 */
#include "ui/popup_route.h"

#include "ui/card.h"
#include "ui/motion.h"
#include "ui/popup_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct DialogMetrics {
  int minWidth = 280;
  int maxWidth = 560;
  int margin = 24;  // to the window edge
  qreal radius = 28;
};
constexpr DialogMetrics kDialog;

struct SheetMetrics {
  int maxWidth = 640;
  int topGap = 72;  // the sheet never covers the top of the window
  qreal radius = 28;
  int handleAreaHeight = 36;
  QSize handle{32, 4};
  qreal dismissFraction = 0.3;  // of the sheet height, dragged down
};
constexpr SheetMetrics kSheet;

class DragHandle : public QWidget {
 public:
  DragHandle() {
    setFixedHeight(kSheet.handleAreaHeight);
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::onSurfaceVariant, 0.4));
    QRectF bar(QPointF(), QSizeF(kSheet.handle));
    bar.moveCenter(QRectF(rect()).center());
    p.drawRoundedRect(bar, 2, 2);
  }
};

// A layout whose height depends on its width is asked for the width chosen, so callers must settle
// the width first; otherwise the size hint's height serves.
int contentHeightFor(QWidget* surface, int width) {
  QLayout* layout = surface->layout();
  if (layout != nullptr && layout->hasHeightForWidth()) return layout->totalHeightForWidth(width);
  return surface->sizeHint().height();
}

}  // namespace

PopupRoute::PopupRoute(QWidget* content, const PopupOptions& options)
    : PopupRoute(new PopupView(new Surface()), content, options) {}

PopupRoute::PopupRoute(PopupView* view, QWidget* content, const PopupOptions& options)
    : Route(view), _popupView(view), _options(options), _content(content) {
  view->setOnGoingAway([this] { _popupView = nullptr; });
  setName(options.name);
  auto* layout = new QVBoxLayout(surface());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content);
  view->setBarrierOpacity(options.barrierOpacity);
  view->setOnOutsideTap([this] {
    if (_options.barrierDismissible && isCurrent()) close();
  });
}

PopupRoute::~PopupRoute() {
  // The view may outlive the route while it plays its exit.
  if (_popupView != nullptr) _popupView->setOnGoingAway({});
}

Surface* PopupRoute::surface() const { return popupView() ? popupView()->surface() : nullptr; }

void PopupRoute::didInstall() {
  if (PopupView* v = popupView()) v->playEnter();
}

void PopupRoute::didLeave() {
  if (PopupView* v = popupView()) {
    // Dropped before the exit starts, so a tap during it cannot call into a route that may be
    // gone.
    v->setOnOutsideTap({});
    v->playExitAndDelete();
  }
}

DialogRoute::DialogRoute(QWidget* content, const PopupOptions& options)
    : PopupRoute(content, options) {
  PopupView* view = popupView();
  view->surface()->setSurfaceStyle(
      {.color = &ColorRoles::surfaceContainerHigh, .radius = kDialog.radius});
  view->setTransition(PopupView::Transition::fade, motion::kDialogEnter, motion::kDialogExit);
  Surface* s = view->surface();
  // Captures the surface and not the route, since the view can still place it after the route is
  // gone.
  view->setPlacement([s](const QRect& area) {
    const int available = qMax(0, area.width() - 2 * kDialog.margin);
    // The available width wins over the minimum: an area 300 wide leaves 252, so the dialog is 252
    // wide. In an area 1000 wide, a hint of 700 is held to 560.
    const int width =
        qMin(available, qBound(kDialog.minWidth, s->sizeHint().width(), kDialog.maxWidth));
    const int height = qMin(area.height() - 2 * kDialog.margin, contentHeightFor(s, width));
    QRect r(0, 0, width, height);
    r.moveCenter(area.center());
    return r;
  });
}

BottomSheetRoute::BottomSheetRoute(QWidget* content, const PopupOptions& options)
    : PopupRoute(content, options), _handle(new DragHandle()) {
  PopupView* view = popupView();
  Surface* s = view->surface();
  s->setSurfaceStyle(
      {.color = &ColorRoles::surfaceContainerLow, .radius = kSheet.radius, .topCornersOnly = true});
  // The base constructor has already added the content, so index 0 puts the handle above it; the
  // layout also gives the handle its parent.
  static_cast<QVBoxLayout*>(s->layout())->insertWidget(0, _handle);
  _handle->installEventFilter(this);
  view->setTransition(PopupView::Transition::slideUp, motion::kSheetEnter, motion::kSheetExit);
  view->setPlacement([s](const QRect& area) {
    const int width = qMin(area.width(), kSheet.maxWidth);
    // In an area 800 by 600, content 900 high is cut to 528, so the sheet starts at 600 - 528 =
    // 72.
    const int height = qMin(area.height() - kSheet.topGap, contentHeightFor(s, width));
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width,
                 height);
  });
}

bool BottomSheetRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _handle) return PopupRoute::eventFilter(watched, event);
  PopupView* view = popupView();
  if (view == nullptr) return false;  // the handle is being deleted with the view
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      _dragging = true;
      // Global positions, because the handle moves with the sheet and its local coordinates would
      // shift under the pointer.
      _dragStartY = e->globalPosition().y();
      return true;
    }
    case QEvent::MouseMove:
      if (_dragging) {
        view->setDragOffset(static_cast<QMouseEvent*>(event)->globalPosition().y() - _dragStartY);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (_dragging) {
        _dragging = false;
        const qreal dragged = view->dragOffset();
        // A sheet 500 high must be dragged more than 150 pixels. On closing the offset is kept, so
        // the exit goes on from where the sheet was let go; otherwise the sheet returns to its
        // place at once.
        if (barrierDismissible() && isActive() &&
            dragged > view->surface()->height() * kSheet.dismissFraction) {
          close();
        } else {
          view->setDragOffset(0);
        }
        return true;
      }
      break;
    default:
      break;
  }
  return PopupRoute::eventFilter(watched, event);
}

}  // namespace brumora
