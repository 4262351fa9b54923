/*
 * Shows five slides in a sideways pager, with row of dots, a skip button and a next button. Swipes
 * and the next button both end in the pager's animateTo(), which slides the pages and then reports
 * the page through pageSettled. The screen takes its current page from that signal, and with it
 * moves the dots and relabels the next button. Skipping, or pressing next on the last slide, runs
 * the store callback first and the shell callback only if that did not throw.
 */
#include "screens/onboarding/onboarding_screen.h"

#include "l10n/app_locale.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace brumora {

namespace {

struct OnboardingStyle {
  int padding = 24;
  int badgeSize = 120;
  int iconSize = 56;
  int dotSize = 8;
  int dotActiveWidth = 20;
  int dotGap = 8;
  int dotsMs = 250;
  double swipeShare = 0.2;  // of the width, to move to the next page
  int maxContentWidth = 560;  // a readable column in wide windows
};
constexpr OnboardingStyle kStyle;

struct Slide {
  const char* icon;
  int accent;  // of the accent colours' slides; -1: the theme's primary colour
};
// The order matters: retranslate() pairs each entry with the title and body at the same index, so
// a new slide needs a larger kPageCount and a text in both of its arrays.
constexpr Slide kSlides[OnboardingScreen::kPageCount] = {
    {"sports_hockey", -1},
    {"bar_chart", 0},
    {"emoji_events", 1},
    {"groups", 2},
    {"import_export", 3},
};

// Looked up at each paint rather than stored, so a repaint is enough to pick up changed theme
// colours.
QColor accentOf(const QWidget* widget, const Slide& slide) {
  return slide.accent < 0 ? themeColor(widget, &ColorRoles::primary)
                          : accentColors().slides[static_cast<std::size_t>(slide.accent)];
}

// The round badge: the slide's icon in its accent colour on a pale disc of the same colour.
class Badge : public QWidget {
 public:
  Badge(const Slide& slide, QWidget* parent) : QWidget(parent), _slide(slide) {
    setFixedSize(kStyle.badgeSize, kStyle.badgeSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor disc = accentOf(this, _slide);
    disc.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(rect());
    p.setFont(materialIconFont(kStyle.iconSize));
    p.setPen(accentOf(this, _slide));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(std::u32string(1, materialGlyph(QString::fromLatin1(_slide.icon))).c_str(), 1));
  }

 private:
  Slide _slide;
};

}  // namespace

// Page dots: the current one a rounded bar in the primary colour, the others small discs.
class PageDots : public QWidget {
 public:
  explicit PageDots(int count, QWidget* parent) : QWidget(parent), _count(count), _anim(new QVariantAnimation(this)) {
    setFixedHeight(kStyle.dotSize);
    // Five dots give 5 * (8 + 8) + 20 = 100, enough for the 84 that paintEvent() fills at rest:
    // four discs, one bar and four gaps.
    setMinimumWidth(count * (kStyle.dotSize + kStyle.dotGap) + kStyle.dotActiveWidth);
    _anim->setDuration(kStyle.dotsMs);
    _anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      _shown = v.toDouble();
      update();
    });
  }

  void setCurrent(int page) {
    _current = page;
    if (motion::animationsEnabled() && isVisible()) {
      _anim->stop();
      // Starts from what is drawn now, so a change during a running animation goes on without a
      // jump.
      _anim->setStartValue(_shown);
      _anim->setEndValue(static_cast<double>(page));
      _anim->start();
    } else {
      _shown = page;
      update();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double total = 0;
    QList<double> widths;
    for (int i = 0; i < _count; ++i) {
      // The bar's extra width is shared between the two dots nearest _shown. At 1.25, dot 1 has
      // closeness 0.75 and width 17, dot 2 has 0.25 and width 11; together they stay 28, so the
      // centred row does not shift while it animates.
      const double closeness = std::max(0.0, 1.0 - std::abs(_shown - i));
      widths.append(kStyle.dotSize + closeness * (kStyle.dotActiveWidth - kStyle.dotSize));
      total += widths.last();
    }
    total += (_count - 1) * kStyle.dotGap;
    double x = (width() - total) / 2.0;
    for (int i = 0; i < _count; ++i) {
      const bool active = std::abs(_shown - i) < 0.5;
      p.setBrush(themeColor(this, active ? &ColorRoles::primary : &ColorRoles::outlineVariant));
      p.drawRoundedRect(QRectF(x, 0, widths[i], kStyle.dotSize), kStyle.dotSize / 2.0, kStyle.dotSize / 2.0);
      x += widths[i] + kStyle.dotGap;
    }
  }

 private:
  int _count;
  int _current = 0;
  double _shown = 0;
  QVariantAnimation* _anim;
};

OnboardingPager::OnboardingPager(QWidget* parent) : QWidget(parent), _move(new QVariantAnimation(this)) {
  _move->setDuration(kMoveMs);
  _move->setEasingCurve(QEasingCurve::InOutCubic);
  connect(_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPosition(v.toDouble()); });
  // Stopping the animation midway does not emit finished, so an interrupted move reports no page;
  // the move that replaces it does.
  connect(_move, &QVariantAnimation::finished, this, [this] { Q_EMIT pageSettled(_target); });
}

// The pager becomes the page's parent and deletes it with itself. Pages are added before the pager
// is shown; Qt would leave a later one hidden until show() is called on it.
void OnboardingPager::addPage(QWidget* page) {
  page->setParent(this);
  _pages.append(page);
  layoutPages();
}

void OnboardingPager::animateTo(int page) {
  // Callers may ask for one page too far at either end; the inner max keeps the range valid when
  // there are no pages.
  page = std::clamp(page, 0, std::max(0, pageCount() - 1));
  _target = page;
  _move->stop();
  if (!motion::animationsEnabled()) {
    jumpTo(page);
    return;
  }
  _move->setStartValue(_position);
  _move->setEndValue(static_cast<double>(page));
  _move->start();
}

// Emits pageSettled before it returns, unlike an animated move, which reports when it ends.
void OnboardingPager::jumpTo(int page) {
  _target = std::clamp(page, 0, std::max(0, pageCount() - 1));
  setPosition(_target);
  Q_EMIT pageSettled(_target);
}

void OnboardingPager::setPosition(double position) {
  _position = position;
  layoutPages();
}

void OnboardingPager::layoutPages() {
  for (qsizetype i = 0; i < _pages.size(); ++i) {
    // The position counts pages, not pixels, so a resize keeps the same page in view. At position
    // 1.25 and width 400, page 1 lies at -100 and page 2 at 300.
    const int x = static_cast<int>(std::lround((static_cast<double>(i) - _position) * width()));
    _pages[i]->setGeometry(x, 0, width(), height());
  }
}

void OnboardingPager::resizeEvent(QResizeEvent*) { layoutPages(); }

void OnboardingPager::mousePressEvent(QMouseEvent* event) {
  // Lets a finger or mouse catch a moving page; the release then starts a new move, so the pager
  // does not rest between two pages.
  _move->stop();
  _dragging = true;
  _dragStartX = event->position().x();
  _dragStartPosition = _position;
}

void OnboardingPager::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging || width() <= 0) return;
  // Dragging left raises the position: 100 pixels at width 400 add 0.25.
  const double moved = (_dragStartX - event->position().x()) / width();
  setPosition(std::clamp(_dragStartPosition + moved, 0.0, static_cast<double>(pageCount() - 1)));
}

void OnboardingPager::mouseReleaseEvent(QMouseEvent*) {
  if (!_dragging) return;
  _dragging = false;
  const double moved = _position - _dragStartPosition;
  // A swipe moves one page at most from the page nearest its start. From 1.0, a drag to 1.25 goes
  // on to page 2, while one to 1.1 falls back to page 1.
  int page = static_cast<int>(std::lround(_dragStartPosition));
  if (moved > kStyle.swipeShare) page += 1;
  if (moved < -kStyle.swipeShare) page -= 1;
  animateTo(page);
}

OnboardingScreen::OnboardingScreen(std::function<void()> storeDone, std::function<void()> openShell,
                                   QWidget* parent)
    : QWidget(parent),
      _storeDone(std::move(storeDone)),
      _openShell(std::move(openShell)),
      _skip(new QPushButton(this)),
      _next(new QPushButton(this)),
      _pager(new OnboardingPager(this)),
      _dots(new PageDots(kPageCount, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.padding, kStyle.padding / 2, kStyle.padding, kStyle.padding);
  column->setSpacing(kStyle.padding);
  keepReadableWidth(this, column, kStyle.maxContentWidth, kStyle.padding);
  setButtonVariant(_skip, ButtonVariant::text);
  column->addWidget(_skip, 0, Qt::AlignRight);

  for (const Slide& slide : kSlides) {
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(kStyle.padding);
    pageColumn->addStretch(1);
    pageColumn->addWidget(new Badge(slide, page), 0, Qt::AlignHCenter);
    auto* title = new QLabel(page);
    QFont titleFont = appFont(TextStyle::headlineSmall);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    title->setWordWrap(true);
    auto* body = new QLabel(page);
    body->setFont(appFont(TextStyle::bodyLarge));
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->setWordWrap(true);
    body->setProperty("textRole", QStringLiteral("variant"));
    pageColumn->addWidget(title);
    pageColumn->addWidget(body);
    pageColumn->addStretch(1);
    _titles.append(title);
    _bodies.append(body);
    _pager->addPage(page);
  }
  column->addWidget(_pager, 1);
  column->addWidget(_dots);
  _next->setMinimumHeight(48);
  markAsSnackBarAnchor(_next);
  column->addWidget(_next);

  connect(_skip, &QPushButton::clicked, this, &OnboardingScreen::finish);
  connect(_next, &QPushButton::clicked, this, &OnboardingScreen::next);
  connect(_pager, &OnboardingPager::pageSettled, this, &OnboardingScreen::onPageSettled);
  // The badges and dots choose their colours while painting, so repainting the screen recolours
  // them.
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] { update(); });
  // Wrapped texts change height with the pager's width, so each resize must measure them again.
  _pager->installEventFilter(this);
  retranslate();
}

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  // The pager already has its new size when this event arrives; passing the event on lets it lay
  // out its pages as well.
  if (watched == _pager && event->type() == QEvent::Resize) equaliseTextHeights();
  return QWidget::eventFilter(watched, event);
}

// Every slide reserves the height of the tallest title and body, so the badge and the title stay
// in place from slide to slide, whatever the length of each text.
void OnboardingScreen::equaliseTextHeights() {
  const int width = _pager->width();
  if (width <= 0) return;
  for (const QList<QLabel*>* labels : {&_titles, &_bodies}) {
    int tallest = 0;
    // A label's height for a width never falls below its minimum height: measure without it.
    for (QLabel* label : *labels) label->setMinimumHeight(0);
    for (QLabel* label : *labels) tallest = qMax(tallest, label->heightForWidth(width));
    for (QLabel* label : *labels) label->setMinimumHeight(tallest);
  }
}

// Also runs on each settled page, since the next button's text depends on _page. The texts must be
// set before the heights are measured.
void OnboardingScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  const QString titles[] = {s.onbTitle1(), s.onbTitle2(), s.onbTitle3(), s.onbTitle4(), s.onbTitle5()};
  const QString bodies[] = {s.onbBody1(), s.onbBody2(), s.onbBody3(), s.onbBody4(), s.onbBody5()};
  for (int i = 0; i < kPageCount; ++i) {
    _titles[i]->setText(keepDashesAttached(titles[i]));
    _bodies[i]->setText(keepDashesAttached(bodies[i]));
  }
  equaliseTextHeights();
  _skip->setText(s.onbSkip());
  _next->setText(_page >= kPageCount - 1 ? s.onbStart() : s.onbNext());
}

void OnboardingScreen::onPageSettled(int page) {
  _page = page;
  _dots->setCurrent(page);
  retranslate();
}

void OnboardingScreen::next() {
  if (_page >= kPageCount - 1) {
    finish();
    return;
  }
  // Counts from the nearest page on screen, as _page changes only once a move settles. Pressed at
  // 1.6 on the way to 2, it heads for 3; at 1.3 it still heads for 2.
  _pager->animateTo(static_cast<int>(std::lround(_pager->position())) + 1);
}

void OnboardingScreen::finish() {
  try {
    // Storing comes before opening, so a failed store leaves the shell closed. An empty callback
    // is skipped.
    if (_storeDone) _storeDone();
  } catch (const std::exception& e) {
    // The screen stays; the next press tries again.
    qWarning().noquote() << "[OnboardingScreen] onboarding flag not stored:" << e.what();
    return;
  }
  if (_openShell) _openShell();
}

}  // namespace brumora
