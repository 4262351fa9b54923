/*
 * Builds and paints the parts of the home page: the discipline switch, the gradient banner,
 * section headings, tournament cards, and the cards that stand in for an empty or loading list.
 * The interactive widgets hold no app data and start no work themselves; they report clicks and
 * keys through signals, and their owner pushes texts and state in through setters. The pill and
 * the banner share one animation helper, which jumps to the end when motion is turned off. Child
 * widgets, layouts and animations belong to their parent through Qt's object tree, so nothing is
 * deleted by hand.
 */
#include "screens/home/home_widgets.h"


#include "l10n/app_locale.h"
#include "screens/home/home_cards.h"
#include "ui/busy_indicator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"
#include "widgets/stone_icon.h"
#include "ui/one_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace brumora {

namespace {
constexpr std::chrono::milliseconds kPillAnimation{200};
constexpr std::chrono::milliseconds kInsetAnimation{300};
constexpr int kPillHeight = 32;
constexpr int kPillPadding = 12;
constexpr int kPillIcon = 16;
constexpr int kBannerSide = 20;
constexpr int kBannerVertical = 18;
constexpr int kBannerVerticalCompact = 12;
constexpr qreal kBannerRadius = 20;

QFont widgetFont(int px, QFont::Weight weight) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(px);
  f.setWeight(weight);
  return f;
}

// The `textRole` property is set only when a role is given, so a label without one carries no such
// property.
QLabel* label(const QString& text, int px, QFont::Weight weight, QWidget* parent,
              const char* role = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);  // names of tournaments and teams, as they stand
  l->setFont(widgetFont(px, weight));
  if (role) l->setProperty("textRole", QString::fromLatin1(role));
  return l;
}

// Starts `anim` towards `to`, or puts it there at once when animations are off. It is stopped
// first so that a run still under way does not mix with the new end values. QVariantAnimation
// emits valueChanged only when its value differs from the one it held, so a jump may emit nothing;
// both callers therefore also set the final value themselves.
void runOrJump(QVariantAnimation* anim, qreal from, qreal to) {
  anim->stop();
  if (!motion::animationsEnabled()) {
    anim->setStartValue(to);
    anim->setEndValue(to);
    anim->setDuration(0);
    anim->start();
    return;
  }
  anim->setStartValue(from);
  anim->setEndValue(to);
  anim->start();
}
}  // namespace

DisciplinePill::DisciplinePill(QWidget* parent) : QAbstractButton(parent), _anim(new QVariantAnimation(this)) {
  setCursor(Qt::PointingHandCursor);
  setFont(widgetFont(12, QFont::DemiBold));
  _anim->setDuration(static_cast<int>(kPillAnimation.count()));
  // Each animation step stores the blend, 0 to 1, that paintEvent uses for its colours, and asks
  // for a repaint.
  connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _fill = v.toReal();
    update();
  });
}

void DisciplinePill::setMixed(bool mixed) {
  // Nothing to do only when the state is the same and the fill has already arrived. Called with
  // the same state halfway, say at 0.4 on the way to 1, it starts again from 0.4.
  if (mixed == _mixed && _fill == (mixed ? 1.0 : 0.0)) return;
  _mixed = mixed;
  runOrJump(_anim, _fill, mixed ? 1.0 : 0.0);
  // The target is taken first, for the jump that may emit no value. If the animation is really
  // running, the fill goes back to the animated value, so that the pill does not flash in its
  // final colour before fading.
  _fill = mixed ? 1.0 : 0.0;
  if (_anim->state() == QAbstractAnimation::Running) _fill = _anim->currentValue().toReal();
  updateGeometry();
  update();
}

QSize DisciplinePill::sizeHint() const {
  // Must agree with the boxes in paintEvent: padding, text, a gap of 4, icon, padding. A text 80
  // wide gives 80 + 24 + 4 + 16 = 124; there the text box is again 80 wide and the icon starts at
  // 96, which is 4 past the text's end at 92.
  return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPillPadding + 4 + kPillIcon, kPillHeight};
}

void DisciplinePill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side, so that the border, 1 wide and centred on the outline, falls on
  // whole pixels and is not cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Blends each channel in a straight line, alpha included: a fill of 0 gives `a`, 1 gives `b`,
  // and 0.5 the middle. Fill, border and ink use the same `_fill`, so they change in step.
  auto mix = [this](QColor a, QColor b) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * _fill, a.greenF() + (b.greenF() - a.greenF()) * _fill,
                            a.blueF() + (b.blueF() - a.blueF()) * _fill, a.alphaF() + (b.alphaF() - a.alphaF()) * _fill);
  };
  const QColor fill = mix(themeColor(this, &ColorRoles::surfaceContainer), themeColor(this, &ColorRoles::primary));
  const QColor border = mix(themeColor(this, &ColorRoles::outlineVariant), themeColor(this, &ColorRoles::primary));
  const QColor ink = mix(themeColor(this, &ColorRoles::onSurfaceVariant), themeColor(this, &ColorRoles::onPrimary));
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    // The hover tint is the ink colour at alpha 20 of 255, about 8%, so it follows the pill
    // through its colour change.
    p.setBrush(QColor(ink.red(), ink.green(), ink.blue(), 20));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
  p.setFont(font());
  p.setPen(ink);
  const QRect textBox(kPillPadding, 0, width() - 2 * kPillPadding - kPillIcon - 4, height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
  p.setFont(materialIconFont(kPillIcon));
  const char32_t glyph = materialGlyph(QStringLiteral("swap_horiz"));
  p.drawText(QRect(width() - kPillPadding - kPillIcon, 0, kPillIcon, height()), Qt::AlignCenter,
             QString::fromUcs4(&glyph, 1));
}

HeroBanner::HeroBanner(QWidget* parent)
    : QWidget(parent), _title(label({}, 22, QFont::ExtraBold, this)), _button(new QPushButton(this)),
      _inset(new QVariantAnimation(this)) {
  markAsCard(this);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kBannerSide, kBannerVertical, kBannerSide, kBannerVertical);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(new StoneIcon(24, accentColors().onAccentDimmed, this));
  _title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(_title, 1);
  column->addLayout(row);
  _button->setIcon(materialIcon(QStringLiteral("play_arrow"), nullptr));
  _button->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,0.8);"
      " border-radius: 18px; padding: 6px 18px; min-height: 24px; font-weight: 600; }"
      "QPushButton:hover { background: rgba(255,255,255,0.12); }"));
  _button->setIcon(QIcon());
  {
    // A white play icon.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(materialIconFont(20));
    p.setPen(accentColors().onAccent);
    const char32_t glyph = materialGlyph(QStringLiteral("play_arrow"));
    p.drawText(pm.rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    // The painter has to finish before the pixmap is copied into the icon, since a pixmap should
    // not be copied while it is being painted on.
    p.end();
    _button->setIcon(QIcon(pm));
  }
  _button->setCursor(Qt::PointingHandCursor);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(_button);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);
  // The button and the banner's own surface both end in `activated`. The button consumes its mouse
  // events, so a click on it does not also reach mouseReleaseEvent and emit twice.
  connect(_button, &QPushButton::clicked, this, &HeroBanner::activated);
  _inset->setDuration(static_cast<int>(kInsetAnimation.count()));
  // The animated value is the top and bottom margin together; the side margins stay fixed.
  // Changing the margins makes the layout, and with it the banner's height, follow each step.
  connect(_inset, &QVariantAnimation::valueChanged, this, [column](const QVariant& v) {
    const int inset = qRound(v.toReal());
    column->setContentsMargins(kBannerSide, inset, kBannerSide, inset);
  });
}

void HeroBanner::setTexts(const QString& title, const QString& button) {
  _title->setText(title);
  _button->setText(button);
}

void HeroBanner::setCompact(bool compact) {
  // The cast relies on the constructor having installed a QVBoxLayout as the banner's layout.
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->setSpacing(compact ? 8 : 12);
  // Starting from the margin as it is now keeps a change of mind smooth: turned back at 15 on the
  // way to 12, it runs from 15 to 18. The spacing changes at once, without animation.
  const int from = column->contentsMargins().top();
  runOrJump(_inset, from, compact ? kBannerVerticalCompact : kBannerVertical);
  // With animations off the jump may emit no value, so the margins are set directly.
  if (!motion::animationsEnabled()) {
    const int v = compact ? kBannerVerticalCompact : kBannerVertical;
    column->setContentsMargins(kBannerSide, v, kBannerSide, v);
  }
}

void HeroBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0, accentColors().banner[0]);
  g.setColorAt(0.5, accentColors().banner[1]);
  g.setColorAt(1, accentColors().banner[2]);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kBannerRadius, kBannerRadius);
  p.fillPath(path, g);
}

void HeroBanner::mouseReleaseEvent(QMouseEvent* event) {
  // The widget that got the press also gets the release, even when the pointer has left it; the
  // bounds test lets the user cancel by dragging off before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT activated();
}

SectionHeader::SectionHeader(SectionMark mark, bool twoLinks, QWidget* parent)
    : QWidget(parent), _title(label({}, 16, QFont::Bold, this)), _link(new QPushButton(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new SectionMarkIcon(mark, 18, this));
  row->addWidget(_title);
  row->addStretch(1);
  auto style = [](QPushButton* b) {
    setButtonVariant(b, ButtonVariant::text);
    QFont f = widgetFont(14, QFont::Medium);
    b->setFont(f);
    b->setCursor(Qt::PointingHandCursor);
  };
  style(_link);
  row->addWidget(_link);
  // The second link is made only on request, and setTexts ignores `secondLink` when there is none.
  if (twoLinks) {
    _second = new QPushButton(this);
    style(_second);
    row->addWidget(_second);
  }
}

void SectionHeader::setTexts(const QString& title, const QString& link, const QString& secondLink) {
  _title->setText(title);
  _link->setText(link);
  if (_second) _second->setText(secondLink);
}

TournamentCard::TournamentCard(const Tournament& tournament, QWidget* parent) : QWidget(parent) {
  markAsCard(this);
  setFixedWidth(kWidth);
  setCursor(Qt::PointingHandCursor);
  // Focus by Tab as well as by click, which the keys in keyPressEvent need.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 6, 10);
  column->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->addWidget(new SectionMarkIcon(SectionMark::trophy, 18, this));
  top->addStretch(1);
  auto* close = new QToolButton(this);
  close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  close->setIconSize(QSize(16, 16));
  close->setAutoRaise(true);
  close->setFixedSize(26, 26);
  _close = close;
  top->addWidget(close);
  column->addLayout(top);
  column->addStretch(1);
  _name = label({}, 13, QFont::DemiBold, this);
  column->addWidget(_name);
  _line = label({}, 11, QFont::Normal, this, "variant");
  column->addWidget(_line);
  // Has to come after `_name` and `_line` are made, because setTournament writes to both.
  setTournament(tournament);
  connect(close, &QToolButton::clicked, this, &TournamentCard::deleteRequested);
}

// Can be called again to show another tournament in the same card. The side margins of 12 and 6
// leave kWidth - 18 for text, so cutting at kWidth - 20 keeps 2 to spare. The tool tip carries the
// whole name, which the label may have shortened.
void TournamentCard::setTournament(const Tournament& tournament) {
  _name->setText(elidedOneLine(QFontMetrics(_name->font()), tournament.name, kWidth - 20));
  _name->setToolTip(plainToolTip(tournament.name));
  const QString text = tournamentCardLine(tournament);
  _line->setText(elidedOneLine(QFontMetrics(_line->font()), text, kWidth - 20));
}

void TournamentCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCardDecoration(p, AppTheme::of(this), QRectF(rect()), kRadius);
}

void TournamentCard::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out so that the keypad's Enter and arrows work like the main ones.
  // With Ctrl, Shift or another modifier the key goes to the base class, which leaves it for the
  // parent.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Q_EMIT activated();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The strip's cards in their order on screen.
      QList<TournamentCard*> cards =
          parentWidget()->findChildren<TournamentCard*>(Qt::FindDirectChildrenOnly);
      // Sorted by x because findChildren follows the order of the child list, which need not be
      // the order on screen.
      std::sort(cards.begin(), cards.end(),
                [](const TournamentCard* a, const TournamentCard* b) { return a->x() < b->x(); });
      // Left on the first card gives -1 and Right on the last gives the size; both fail the range
      // test, so the focus stays where it is. The key still counts as handled.
      const qsizetype at = cards.indexOf(this) + (event->key() == Qt::Key_Left ? -1 : 1);
      if (at >= 0 && at < cards.size()) {
        TournamentCard* next = cards[at];
        next->setFocus(Qt::OtherFocusReason);
        // Only the nearest scroll area above the card is moved; the walk stops there, so any outer
        // one keeps its position.
        for (QWidget* w = next->parentWidget(); w != nullptr; w = w->parentWidget()) {
          if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(next);
            break;
          }
        }
      }
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

void TournamentCard::mouseReleaseEvent(QMouseEvent* event) {
  // The close button consumes its own clicks, so asking for deletion does not also open the
  // tournament.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT activated();
}

QWidget* makeEmptyTournamentsCard(QWidget* parent) {
  auto* card = new HomeCard(16, parent);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  auto* circle = new QWidget(card);
  circle->setFixedSize(44, 44);
  circle->setObjectName(QStringLiteral("trophyCircle"));
  auto* circleLayout = new QHBoxLayout(circle);
  circleLayout->setContentsMargins(0, 0, 0, 0);
  circleLayout->addWidget(new SectionMarkIcon(SectionMark::trophy, 22, circle), 0, Qt::AlignCenter);
  circle->installEventFilter(card);
  // Paints the round tint from outside, which spares a QWidget subclass for one circle. The theme
  // colour is looked up at each paint, so a repaint after a theme change picks up the new one.
  struct Tint : QObject {
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        auto* w = static_cast<QWidget*>(o);
        QPainter p(w);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(w, &ColorRoles::primary, 0.12));
        p.drawEllipse(w->rect());
      }
      // False lets the paint event go on to the widget as usual; the trophy, being a child, is
      // drawn above the tint.
      return false;
    }
  };
  // The filter is a child of the circle it watches, so the two are destroyed together.
  circle->installEventFilter(new Tint(circle));
  row->addWidget(circle);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  // The strings are read once, while the card is built; a later change of language does not reach
  // these labels by itself.
  auto* title = label(AppLocale::s().emptyTournamentsTitle(), 13, QFont::Bold, card);
  auto* hint = label(AppLocale::s().emptyTournamentsHint(), 11, QFont::Normal, card, "variant");
  hint->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(hint);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  return card;
}

// The image is decoded once and kept, and each call scales from that original, so repeated
// resizing does not blur it further. `size` is in logical pixels: 96 at a ratio of 1.5 scales to
// fit 144 device pixels, and the ratio set on the pixmap brings it back to 96 on screen. The
// proportions are kept, so a picture that is not square is smaller on one side.
QPixmap emptyGamesPicture(int size, qreal dpr) {
  static const QImage picture(QStringLiteral(":/assets/icon/stone_2.png"));
  QPixmap pm = QPixmap::fromImage(picture.scaled(QSize(size, size) * dpr, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
  pm.setDevicePixelRatio(dpr);
  return pm;
}

// Hands the picture's label back through `picture`, which must not be null. The label is left
// without a pixmap for the caller to fill, for example from emptyGamesPicture at the size wanted.
// The card owns the label, so the pointer is good only while the card lives.
QWidget* makeEmptyGamesCard(QWidget* parent, QLabel** picture) {
  auto* card = new HomeCard(16, parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  auto* image = new QLabel(card);
  image->setAlignment(Qt::AlignCenter);
  *picture = image;
  column->addWidget(image, 0, Qt::AlignHCenter);
  auto* title = label(AppLocale::s().noSavedGames(), 14, QFont::DemiBold, card);
  title->setAlignment(Qt::AlignCenter);
  auto* hint = label(AppLocale::s().emptyGamesHint(), 12, QFont::Normal, card, "variant");
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(hint);
  return card;
}

QWidget* makeLoadingCard(QWidget* parent) {
  auto* card = new HomeCard(16, parent);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(12);
  // Equal stretches here and after the text keep the spinner and its text together in the middle
  // at any width.
  row->addStretch(1);
  row->addWidget(new BusyIndicator(22, 2.5, card), 0, Qt::AlignVCenter);
  auto* text = label(AppLocale::s().loading(), 13, QFont::Normal, card, "variant");
  text->setObjectName(QStringLiteral("loadingText"));
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return card;
}

void showDeleteFailed(SnackBars* snackBars, const std::exception& error) {
  constexpr std::chrono::milliseconds kErrorSnack{6000};
  // Without a snack bar host the failure is dropped silently, so callers need no null check of
  // their own.
  if (snackBars == nullptr) return;
  snackBars->showSnackBar({.message = AppLocale::s().deleteFailed() + QStringLiteral(": ") +
                                      QString::fromUtf8(error.what()),
                           .duration = kErrorSnack});
}

}  // namespace brumora
