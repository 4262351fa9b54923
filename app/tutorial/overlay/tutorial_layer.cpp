/*
 * Draws the tutorial over the whole window: a dimmed scrim with a hole around the step's control,
 * an arrow, and either the bubble or the collapsed pill. Changes of run, popups, metrics, size and
 * drawn frames lead to computeFocus, which works out where the control is and what hides it, and
 * to rebuildView, which turns that focus and the user's collapse choice into visible cards and
 * geometry. paintEvent just draws what rebuildView left behind. The layer lets clicks through,
 * while the two cards are siblings above it and take their own.
 */
#include "tutorial/overlay/tutorial_layer.h"

#include "platform/window_metrics.h"
#include "tutorial/overlay/tutorial_bubble.h"
#include "tutorial/overlay/tutorial_pill.h"
#include "tutorial/tutorial_anchors.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_routes.h"
#include "tutorial/tutorial_scope.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace brumora {

namespace {

// Black at 55 % opacity.
const QColor kDim(0, 0, 0, 140);
constexpr qreal kBubbleMaxWidth = 360;
constexpr qreal kBubbleSideMargins = 32;

// Runs `then` once the finished run is closed, so that the hub or the next lesson does not open
// under the done card. The arguments are copies kept in the coroutine frame, since the button's
// callback may be replaced meanwhile.
QCoro::Task<> closeThen(QPointer<TutorialController> controller, std::function<void()> then) {
  if (controller) co_await controller->closeFinished();
  if (then) then();
}

// Null without a controller, a run or a current step; callers compare the pointer to tell one step
// from the next.
const TutorialStep* shownStep(const TutorialController* controller) {
  if (controller == nullptr || !controller->run()) return nullptr;
  return controller->run()->currentStep();
}

// Scrolls `bar` to `value` (within its range), over 250 ms unless animations are off.
void scrollBarTo(QScrollBar* bar, int value) {
  value = std::clamp(value, bar->minimum(), bar->maximum());
  if (value == bar->value()) return;
  if (!motion::animationsEnabled()) {
    bar->setValue(value);
    return;
  }
  // Without a start value the animation begins at the bar's present value. As a child of the bar
  // it goes away with it if the page closes midway.
  auto* animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(TutorialLayer::kScrollMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(value);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

// Keeps the card off what hides the control: at the bottom for a covering page, at the top for a
// popup or dialog.
TutorialEdge TutorialFocus::edge() const {
  if (cover == TutorialCover::page) return TutorialEdge::bottom;
  if (cover == TutorialCover::popup || dialogOnTop) return TutorialEdge::top;
  return TutorialEdge::center;
}

TutorialLayer::TutorialLayer(AppRoot& root, TutorialScope& scope, WindowMetrics* metrics)
    : QWidget(&root),
      _scope(&scope),
      _controller(scope.controller()),
      _metrics(metrics),
      _keyboardTimer(new QTimer(this)) {
  Q_ASSERT(_controller);
  TutorialController& controller = *_controller;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  if (_metrics == nullptr) {
    _ownMetrics = std::make_unique<WidgetWindowMetrics>(&root);
    _metrics = _ownMetrics.get();
  }
  // A keyboard already open now must not count as newly opened at the first metrics change.
  _lastBottomInset = _metrics->keyboardInset();

  // The interactive cards are the root's own children, above this layer: the layer lets every
  // click through, and a transparent widget's children would be passed over with it.
  _bubble = new TutorialBubble(controller, &root);
  _pill = new TutorialPill(&root);
  _bubble->hide();
  _pill->hide();
  // rebuildView sets the other two callbacks later, when it knows the run.
  _bubble->setActions({.onToList = {}, .onNextLesson = {}, .onCollapse = [this] { setCollapsed(true); }});
  _pill->setOnExpand([this] { setCollapsed(false); });

  // Starting it again while it runs begins the wait anew, so several inset changes during the
  // slide lead to one scroll.
  _keyboardTimer->setSingleShot(true);
  _keyboardTimer->setInterval(kKeyboardDelayMs);
  connect(_keyboardTimer, &QTimer::timeout, this, &TutorialLayer::scrollToAnchor);

  // The hook captures the scope and not the layer; the destructor still takes it off the
  // controller.
  controller.setIsAnchorPresent([scope = _scope](TutorialAnchor anchor) {
    return scope && scope->anchors().isPresent(anchor);
  });
  connect(&controller, &TutorialController::runChanged, this, &TutorialLayer::onRun);
  if (_scope) connect(&_scope->popups(), &TutorialPopupCount::openChanged, this, &TutorialLayer::onPopupCount);
  connect(_metrics, &WindowMetrics::changed, this, &TutorialLayer::onMetrics);
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { update(); });

  root.setOverlay(this);
  // Picks up a run that began before the layer was connected.
  onRun();
}

TutorialLayer::~TutorialLayer() {
  // Takes the event filter off the window while the layer is still whole.
  followFrames(false);
  if (_controller) _controller->setIsAnchorPresent({});
  // The cards belong to the root, so they would outlive the layer if they were not deleted here.
  delete _bubble.data();
  delete _pill.data();
}

void TutorialLayer::onPopupCount() { onRun(); }

TutorialBubble* TutorialLayer::bubble() const { return _bubble; }

TutorialPill* TutorialLayer::pill() const { return _pill; }

// An empty value means the user has not chosen and the collapse rule in rebuildView decides.
void TutorialLayer::setCollapsed(std::optional<bool> collapsed) {
  if (_collapsed == collapsed) return;
  _collapsed = collapsed;
  rebuildView();
}

// The order matters: the focus is computed first, then revealStep may drop the collapse choice,
// and rebuildView comes last to use both. It rebuilds even if checkFocus just did, because the
// step's text can change while the focus stays equal.
void TutorialLayer::onRun() {
  const bool running = _controller && _controller->run().has_value();
  // Idle stays idle: no run, nothing shown, no frames followed.
  if (!running && !_showing && !_followingFrames) return;
  followFrames(running);
  if (running) {
    checkFocus();
    scheduleCheck();
  } else {
    _focus = {};
    _revealedStep = nullptr;
    _collapsed.reset();
  }
  revealStep();
  rebuildView();
}

void TutorialLayer::followFrames(bool follow) {
  // Already following is not enough to return: if the layer has moved to another window, the
  // filter must move there too.
  if (follow == _followingFrames && (!follow || _frameSource == window())) return;
  if (_frameSource) _frameSource->removeEventFilter(this);
  _frameSource = nullptr;
  _followingFrames = follow;
  if (!follow) return;
  // Every frame the window draws passes its update request here.
  _frameSource = window();
  if (_frameSource) _frameSource->installEventFilter(this);
}

bool TutorialLayer::eventFilter(QObject* watched, QEvent* event) {
  // The event is just observed and passed on, so the window still draws its frame.
  if (watched == _frameSource && event->type() == QEvent::UpdateRequest) scheduleCheck();
  return QWidget::eventFilter(watched, event);
}

// The flag joins the frames of one event loop turn into a single check.
void TutorialLayer::scheduleCheck() {
  if (_checkScheduled || !_controller || !_controller->run()) return;
  _checkScheduled = true;
  // After the frame now being drawn: controls may have moved, scrolled, appeared or vanished.
  QTimer::singleShot(0, this, [this] {
    _checkScheduled = false;
    if (!_controller || !_controller->run()) return;
    checkFocus();
  });
}

void TutorialLayer::checkFocus() {
  ++_focusChecks;
  TutorialFocus focus = computeFocus();
  // This comparison also ends a loop: a rebuild repaints the layer, that frame schedules another
  // check, and an equal focus then stops it. Rebuilding regardless would keep the window drawing
  // without end.
  if (focus == _focus) return;
  _focus = std::move(focus);
  rebuildView();
}

TutorialFocus TutorialLayer::computeFocus() const {
  TutorialFocus focus;
  if (!_controller || !_scope) return focus;
  const TutorialStep* step = shownStep(_controller);
  const TutorialAnchors& anchors = _scope->anchors();
  std::optional<TutorialAnchor> anchor;
  if (step != nullptr) anchor = step->anchor;
  if (anchor) focus.target = anchors.rectOf(*anchor);
  bool coveredByPopup = false;
  // With a popup open the control's rectangle may still be known, but it is not lit; the step
  // counts as covered by the popup.
  if (focus.target && _scope->popups().value() >= 1) {
    focus.target.reset();
    coveredByPopup = true;
  }
  focus.preferBelow = step != nullptr && step->preferBelow;
  const QSizeF window = _metrics->logicalSize();
  if (focus.target && !window.isEmpty()) {
    const QRectF& t = *focus.target;
    // A control wholly outside the window is treated as not found. In a window 400 wide, a left
    // edge at 400 is out and one at 399 still counts.
    if (t.right() <= 0 || t.left() >= window.width() || t.bottom() <= 0 || t.top() >= window.height()) {
      focus.target.reset();
    }
  }
  // A target is set just when there is an anchor, so reading *anchor is valid here.
  if (focus.target) focus.keepFree = anchors.keepFreeOf(*anchor);
  if (coveredByPopup) {
    focus.cover = TutorialCover::popup;
  } else if (anchor && !focus.target) {
    // The anchor exists but cannot be lit, so the anchors are asked what hides it; a step without
    // an anchor keeps no cover.
    focus.cover = anchors.coverOf(*anchor);
  }
  focus.dialogOnTop = _scope->routes().dialogOnTop();
  focus.canGoBack = _controller->canGoBack();
  // Asked just for steps that want the card below a visible control; cramped makes the card
  // collapse into the pill.
  if (focus.preferBelow && focus.target && !window.isEmpty()) {
    focus.cramped = !TutorialPlacement::hasRoomBelow(*focus.target, window.height(), _metrics->bottomInset());
  }
  return focus;
}

void TutorialLayer::revealStep() {
  const TutorialStep* step = shownStep(_controller);
  // A run published again at the same step ends here, which keeps the user's collapse choice and
  // does not scroll again.
  if (step == _revealedStep) return;
  _revealedStep = step;
  if (step == nullptr) return;
  // Every new step starts expanded unless the rules collapse it.
  _collapsed.reset();
  // Put off to the next event loop turn, after the current change of run has been handled.
  if (step->anchor) QTimer::singleShot(0, this, &TutorialLayer::scrollToAnchor);
}

void TutorialLayer::scrollToAnchor() {
  const TutorialStep* step = shownStep(_controller);
  if (step == nullptr || !step->anchor || !_scope) return;
  // Only controls that are widgets of their own; computed rectangles (the boards) stay put.
  QWidget* control = _scope->anchors().contextOf(*step->anchor);
  if (control == nullptr) return;
  // Goes on past the first scroll area, so a control inside nested ones is brought into view in
  // each.
  for (QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (area == nullptr) continue;
    QWidget* viewport = area->viewport();
    // Skips areas that hold the control outside their viewport, where scrolling would not move it.
    if (viewport == nullptr || !viewport->isAncestorOf(control)) continue;
    // The control's leading edge goes to 0.3 of the visible extent along each scrolling axis.
    const QPoint at = control->mapTo(viewport, QPoint(0, 0));
    QScrollBar* vertical = area->verticalScrollBar();
    if (vertical != nullptr && vertical->maximum() > vertical->minimum()) {
      // With the bar at 100, the control 400 down and a viewport 500 high, the goal is 100 + 400 -
      // 150 = 350; the control then sits at 150, which is 0.3 of 500.
      scrollBarTo(vertical, vertical->value() + at.y() - qRound(viewport->height() * kScrollAlignment));
    }
    QScrollBar* horizontal = area->horizontalScrollBar();
    if (horizontal != nullptr && horizontal->maximum() > horizontal->minimum()) {
      scrollBarTo(horizontal, horizontal->value() + at.x() - qRound(viewport->width() * kScrollAlignment));
    }
  }
}

void TutorialLayer::onMetrics() {
  const qreal inset = _metrics->keyboardInset();
  if (!_showing) {
    // Tracked while idle as well, so the first change during a run is compared with the current
    // inset.
    _lastBottomInset = inset;
    return;
  }
  // A keyboard opened: once it has slid in, the control is brought back into view.
  if (inset > _lastBottomInset && _controller && _controller->run()) _keyboardTimer->start();
  _lastBottomInset = inset;
  if (_controller && _controller->run()) checkFocus();
  // The insets feed the card's layout, so the view is rebuilt even when the focus came out equal.
  rebuildView();
}

std::optional<QRectF> TutorialLayer::hole() const {
  if (!_showing || !_focus.target) return std::nullopt;
  // Grown on all four sides, so the outline does not touch the control.
  return _focus.target->adjusted(-kHoleInflate, -kHoleInflate, kHoleInflate, kHoleInflate);
}

std::optional<QRectF> TutorialLayer::arrowRect() const { return _showing ? _arrow : std::nullopt; }

void TutorialLayer::rebuildView() {
  ++_viewBuilds;
  // The conditional yields a copy, as its other branch is nullopt, and the reference keeps that
  // copy alive to the end of the method.
  const std::optional<TutorialRun>& run = _controller ? _controller->run() : std::nullopt;
  _showing = run.has_value();
  _arrow.reset();
  if (!_showing) {
    _bubble->hide();
    _pill->hide();
    _scrim = false;
    update();
    return;
  }

  // Collapse rule: never the done card; else the user's choice; else a hidden or cramped control.
  const bool covered = _focus.cover != TutorialCover::none;
  if (run->finished) {
    _drawnCollapsed = false;
  } else if (_collapsed) {
    _drawnCollapsed = *_collapsed;
  } else {
    _drawnCollapsed = covered || _focus.cramped;
  }
  // The pill carries the step's text when lack of room alone collapsed the card, not when the user
  // did or the control is hidden.
  _pillShowsText = _drawnCollapsed && !_collapsed && _focus.cramped && !covered;
  // A lit control is dimmed around in either form. Without one, the whole window is dimmed behind
  // an expanded card, unless a page, popup or dialog lies over the shell and has to stay readable.
  _scrim = _focus.target.has_value() ||
           (!_drawnCollapsed && !covered && !_focus.dialogOnTop);

  const QSizeF screen = size();
  // A window 400 wide gives 368, limited to 360; one of 340 gives 308; under 32 it is 0.
  const qreal width = std::clamp(screen.width() - kBubbleSideMargins, 0.0, kBubbleMaxWidth);
  QMarginsF safe = _metrics->systemInsets();
  // computeFocus tests the room below the control with this same inset, so the collapse decision
  // and the placement agree.
  safe.setBottom(_metrics->bottomInset());
  TutorialBubbleLayout layout{.target = _focus.target,
                              .keepFree = _focus.keepFree,
                              .safeInsets = safe,
                              .edge = _focus.edge(),
                              .width = width,
                              .preferBelow = _focus.preferBelow};
  if (_drawnCollapsed && _metrics->keyboardInset() > 0) {
    // Clear of the keyboard: the pill goes to the top.
    layout.target.reset();
    layout.keepFree.reset();
    layout.edge = TutorialEdge::top;
  }
  const QSizeF maxSize = layout.maxBubbleSize(screen);

  QWidget* card = nullptr;
  QSize cardSize;
  if (_drawnCollapsed) {
    _bubble->hide();
    _pill->setMaxWidth(static_cast<int>(width));
    _pill->setRun(*run, _pillShowsText);
    cardSize = _pill->preferredSize(maxSize);
    card = _pill;
  } else {
    _pill->hide();
    // Built anew at each rebuild because the next lesson depends on the run. The callbacks that
    // close the run hold the controller through a QPointer and not the layer, as closing takes
    // time.
    TutorialBubbleActions actions{.onToList = {}, .onNextLesson = {},
                                  .onCollapse = [this] { setCollapsed(true); }};
    QPointer<TutorialController> controller = _controller;
    const TutorialEntryPoints& entry = _controller->entryPoints();
    actions.onToList = [controller] {
      (void)closeThen(controller, controller ? controller->entryPoints().openHub : std::function<void()>());
    };
    // Next lesson is offered after a finished lesson, not a tour, and just when the entry points
    // can both name a following lesson and launch it.
    if (run->finished && !run->tourOnly && run->lesson != nullptr && entry.nextLessonOf && entry.launchLesson) {
      if (const std::optional<int> next = entry.nextLessonOf(run->lesson->number, run->env)) {
        const int lesson = *next;
        actions.onNextLesson = [controller, lesson] {
          (void)closeThen(controller, [controller, lesson] {
            // Looked up again because the hook may have been removed while the finished run was
            // closing.
            if (controller && controller->entryPoints().launchLesson) {
              controller->entryPoints().launchLesson(lesson);
            }
          });
        };
      }
    }
    _bubble->setActions(std::move(actions));
    _bubble->setRun(*run, _focus.cover, _focus.canGoBack);
    // Measured after setRun, since the size depends on the texts and buttons just set.
    cardSize = _bubble->preferredSize(maxSize);
    card = _bubble;
  }
  const TutorialBubbleLayout::Geometry geometry = layout.arrange(screen, QSizeF(cardSize));
  card->setGeometry(geometry.bubble.toRect());
  card->show();
  raiseCards();
  // Tests the layout's target and not the focus's: the keyboard case above cleared it, and a pill
  // at the top must not point at anything.
  if (layout.target && geometry.placement.arrowDown) {
    _arrowDown = *geometry.placement.arrowDown;
    _arrow = _arrowDown ? geometry.arrowDown : geometry.arrowUp;
  }
  update();
}

void TutorialLayer::raiseCards() {
  if (_bubble) _bubble->raise();
  if (_pill) _pill->raise();
}

void TutorialLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!_showing) return;
  // Whether the control is in the window and has room below depends on the size, so the focus is
  // checked before the cards are placed.
  if (_controller && _controller->run()) checkFocus();
  rebuildView();
}

bool TutorialLayer::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // Whatever raises the layer (the root lays out its layers) takes the cards along, above it.
  if (event->type() == QEvent::ZOrderChange) raiseCards();
  return handled;
}

void TutorialLayer::paintEvent(QPaintEvent*) {
  if (!_showing) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = themeColor(this, &ColorRoles::primary);
  if (_scrim) {
    QPainterPath all;
    all.addRect(QRectF(rect()));
    if (const std::optional<QRectF> lit = hole()) {
      QPainterPath path;
      path.addRoundedRect(*lit, kHoleRadius, kHoleRadius);
      // The hole is cut out of the dimmed area, so the control beneath shows in its own colours.
      p.fillPath(all.subtracted(path), kDim);
      // The pen is centred on the hole's edge, with one pixel falling on each side.
      p.setPen(QPen(primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    } else {
      p.fillPath(all, kDim);
    }
  }
  if (_arrow) {
    const QRectF& a = *_arrow;
    p.setPen(Qt::NoPen);
    p.setBrush(primary);
    if (_arrowDown) {
      // The flat side lies along the top and the tip at the middle of the bottom; the other branch
      // is its mirror image.
      p.drawPolygon(QPolygonF({a.topLeft(), a.topRight(), QPointF(a.center().x(), a.bottom())}));
    } else {
      p.drawPolygon(QPolygonF({a.bottomLeft(), a.bottomRight(), QPointF(a.center().x(), a.top())}));
    }
  }
}

}  // namespace brumora
