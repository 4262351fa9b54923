/*
 * Builds and runs the two-page new game sheet: team cards and the hammer choice first, then ends,
 * button size and a house preview. Control runs in a loop: a click handler changes the
 * NewGameModel, then refresh() copies the model back into the widgets on both pages.
 * NewGameModal::show() wraps the modal in a bottom-sheet route, ties its two closing signals to
 * that route and awaits the answer. Both pages have to be built before the first refresh(),
 * because it writes to controls on each of them. In preview mode a tutorial lesson can turn the
 * pages, and Start closes the sheet without a result.
 */
#include "screens/home/new_game/new_game_modal.h"

#include "board/sheet_painter.h"
#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "tutorial/tutorial_controller.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/popup_route.h"
#include "ui/segmented_control.h"
#include "ui/card.h"
#include "ui/popup_view.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/theme_sheet.h"
#include "ui/one_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QEvent>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace brumora {
namespace {

// Shown in every language.
const char* const kTeamLabels[] = {"\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xB0\xD0\xBD\xD0\xB4\xD0\xB0 1",
                                   "\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xB0\xD0\xBD\xD0\xB4\xD0\xB0 2"};
const char* const kDmEndsLine =
    "8 \xD1\x8D\xD0\xBD\xD0\xB4\xD0\xBE\xD0\xB2 \xE2\x80\xA2 \xD0\xA0\xD0\xB5\xD0\xB3\xD0\xBB\xD0\xB0\xD0\xBC\xD0"
    "\xB5\xD0\xBD\xD1\x82 Double Mixed";
// The order has to match newGameButtonSizes(), since the segment index is used directly as an
// index into that array: segment 1 shows "1.6 ft (WCF)" and sets 1.6.
const char* const kSizeLabels[] = {"1.0 ft", "1.6 ft (WCF)", "2.0 ft"};

// fromRgba() keeps the alpha byte of the packed value, which QColor's plain QRgb constructor would
// drop.
QColor stoneColor(const QString& name) { return QColor::fromRgba(CurlingStoneColors::getColor(name)); }

// Sides are numbered 1 and 2 throughout the sheet, so side 1 reads entry 0. There is no range
// check; any other number reads outside the array.
QString teamLabel(int side) { return QString::fromUtf8(kTeamLabels[side - 1]); }

// Created without a parent; the layout it is added to takes care of that once the layout belongs
// to a widget.
QLabel* sectionLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(appFont(TextStyle::titleSmall));
  return label;
}

// The glyph is one UTF-32 code point, and fromUcs4() turns it into a surrogate pair when it lies
// above U+FFFF. The text shows as an icon when the painter uses materialIconFont(), so set that
// font before drawing it.
QString glyphText(const char* name) {
  const char32_t glyph = materialGlyph(QString::fromLatin1(name));
  return QString::fromUcs4(&glyph, 1);
}

// A card outlined in its side's stone colour.
class SideCard : public QWidget {
 public:
  // Takes a function instead of a colour, so each paint reads the side's current colour from the
  // model. After a colour change an update() is enough; there is no setter to keep in step.
  explicit SideCard(std::function<QColor()> color) : _color(std::move(color)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = _color();
    p.setPen(QPen(border, 1.5));
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainer));
    // The inset of 0.75 is half the 1.5 pen width. The stroke is centred on the path, so without
    // the inset its outer half would be clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
  }

 private:
  std::function<QColor()> _color;
};

// Reads its colour at paint time, as SideCard does. It sits inside the card, so the card's
// update() in refresh() repaints the dot as well.
class SideDot : public QWidget {
 public:
  explicit SideDot(std::function<QColor()> color) : _color(std::move(color)) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color());
    p.drawEllipse(QRectF(rect()));
  }

 private:
  std::function<QColor()> _color;
};

// A bottom sheet as tall as its content; placed again whenever the content's layout changes
// (a step, an error line).
class NewGameSheetRoute : public BottomSheetRoute {
 public:
  explicit NewGameSheetRoute(QWidget* content)
      : BottomSheetRoute(content, PopupOptions{.name = QStringLiteral("newGameSheet")}), _content(content) {
    // Qt sends LayoutRequest to the content when its layout is invalidated, for instance when a
    // page or the error line is shown or hidden. The filter lets the route see that event without
    // the content knowing about the route.
    content->installEventFilter(this);
    place();
  }

 protected:
  // Only observes: the event still goes to the base class filter, whose return value decides
  // whether it is held back.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _content && event->type() == QEvent::LayoutRequest) place();
    return BottomSheetRoute::eventFilter(watched, event);
  }

 private:
  // Hands the popup view a function that works out the sheet's rectangle from the area it is
  // given. Calling place() again is how a changed content height leads to a new placement.
  void place() {
    Surface* s = surface();
    popupView()->setPlacement([s](const QRect& area) {
      const int width = qMin(area.width(), 640);
      QLayout* layout = s->layout();
      // The event filter runs before the content handles its own LayoutRequest, so pending changes
      // are applied here first; otherwise the measured height could still belong to the previous
      // page.
      layout->activate();
      // Wrapped text such as the error line needs more height as the width shrinks.
      // totalSizeHint() knows nothing of the real width, so it serves only layouts whose height
      // does not depend on it.
      const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
      // At least 72 pixels stay free above the sheet; content taller than that gets less height
      // than it asks for.
      const int height = qMin(area.height() - 72, wanted);
      // QRect::bottom() is the last row inside the rectangle, hence the + 1. In an 800 x 600 area
      // at the origin, content wanting 500 gets width 640, left 80 and top 599 + 1 - 500 = 100,
      // flush with the bottom edge.
      return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    });
  }

  QWidget* _content;
};

std::unique_ptr<BottomSheetRoute> makeSheetRoute(QWidget* content) {
  return std::make_unique<NewGameSheetRoute>(content);
}

}  // namespace

// ---- House preview --------------------------------------------------------------------------

NewGameHousePreview::NewGameHousePreview(QWidget* parent) : QWidget(parent) {
  setFixedSize(180, 90);
  // The theme is read once here and then kept current by the signal below, so paintEvent() can
  // work from _dark alone.
  _dark = isDarkTheme(this);
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this](Brightness b) {
    const bool dark = b == Brightness::dark;
    // A theme change that leaves the brightness as it was costs no repaint.
    if (dark == _dark) return;
    _dark = dark;
    update();
  });
}

void NewGameHousePreview::setButtonRadiusFeet(double feet) {
  // refresh() passes the radius after every change of the model, even a change of team name, so
  // this test is what keeps the house from being redrawn each time.
  if (feet == _feet) return;
  _feet = feet;
  update();
}

void NewGameHousePreview::paintEvent(QPaintEvent*) {
  // Counted so that paintCount() can tell from outside whether a call really led to a new drawing.
  ++_paints;
  QPainter p(this);
  const Brightness brightness = _dark ? Brightness::dark : Brightness::light;
  SheetPainter(SheetPaintSpec::buttonSize(QSizeF(size()), _feet, _dark), buttonSizeColorsFor(brightness))
      .paint(p, QSizeF(size()));
}

// ---- Swatch and name box --------------------------------------------------------------------

NewGameSwatch::NewGameSwatch(const QString& colorName, QWidget* parent) : QAbstractButton(parent), _name(colorName) {
  // Checkable, yet a click does not toggle it, because nextCheckState() is empty. The mark changes
  // when refresh() calls setChecked() from the model, so a swatch can't drift away from the stored
  // colour.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  setToolTip(colorName);
  _animation = new QVariantAnimation(this);
  _animation->setDuration(150);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  // Each animation step lands in _selection, the single value from which paintEvent() derives the
  // glow, the ring and the check mark.
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _selection = v.toReal();
    update();
  });
}

// Called by Qt from setChecked(). Moves _selection towards 1 for a chosen swatch and towards 0 for
// the others.
void NewGameSwatch::checkStateSet() {
  const qreal target = isChecked() ? 1.0 : 0.0;
  _animation->stop();
  // Jumps straight to the end state when nobody could see the fade. The first refresh() runs in
  // the modal's constructor, before the sheet is visible, so the initial colours appear already
  // marked.
  if (!motion::animationsEnabled() || !isVisible()) {
    _selection = target;
    update();
    return;
  }
  // Starts from the current value, not from 0 or 1, so a fade that is interrupted turns round
  // without a jump: a swatch deselected at 0.4 fades from 0.4 down to 0.
  _animation->setStartValue(_selection);
  _animation->setEndValue(target);
  _animation->start();
}

void NewGameSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = stoneColor(_name);
  const QRectF box = QRectF(rect());
  p.setPen(Qt::NoPen);
  if (_selection > 0) {
    QColor glow = color;
    // The glow fades with the selection: halfway through, its alpha is 0.35 * 0.5 = 0.175.
    glow.setAlphaF(0.35 * _selection);
    p.setBrush(glow);
    p.drawEllipse(box);
  }
  // The disc is drawn over the glow and is 4 pixels smaller on each side, 24 pixels in a 32 pixel
  // swatch, so the glow remains visible as a ring around it.
  const QRectF disc = box.adjusted(4, 4, -4, -4);
  p.setBrush(color);
  p.drawEllipse(disc);
  if (_selection > 0) {
    // Opacity fades the ring and the check mark together. It is set after the disc is drawn, so
    // the stone colour itself stays solid.
    p.setOpacity(_selection);
    p.setPen(QPen(accentColors().onAccent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(1, 1, -1, -1));
    p.setFont(materialIconFont(16));
    p.drawText(disc, Qt::AlignCenter, glyphText("check"));
  }
}

NewGameNameBox::NewGameNameBox(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Takes focus by Tab as well as by click; paintEvent() draws the focus frame for it.
  setFocusPolicy(Qt::StrongFocus);
}

// An empty optional means no team is chosen yet, and the box then shows its placeholder in neutral
// colours. The subtitle is drawn only together with a name.
void NewGameNameBox::setTeam(const std::optional<QString>& name, const QString& subtitle, const QColor& side) {
  _name = name;
  _subtitle = subtitle;
  _side = side;
  // paintEvent() draws from _name; the button text mirrors it for code that asks the button
  // itself, such as accessibility support.
  setText(name.value_or(QString()));
  update();
}

// With the Fixed vertical policy, 58 is the exact height. The box is equally tall with or without
// a subtitle, so picking a team doesn't move the rows below.
QSize NewGameNameBox::sizeHint() const { return {120, 58}; }

void NewGameNameBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  if (_name) {
    QColor tint = _side;
    tint.setAlphaF(0.14);
    p.setBrush(tint);
    p.setPen(QPen(_side, 1.5));
  } else {
    p.setBrush(themeColor(this, &ColorRoles::surfaceContainerHighest, underMouse() ? 0.9 : 0.6));
    p.setPen(QPen(themeColor(this, &ColorRoles::outline, 0.4), 1));
  }
  p.drawRoundedRect(frame, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(themeColor(this, &ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 12, 12);
  }
  // The right inset of 26 reserves the strip in which the arrow is drawn at the end, so a long
  // name is elided before it reaches the arrow.
  const QRect inner = rect().adjusted(10, 6, -26, -6);
  QFont nameFont = appFont(TextStyle::titleSmall);
  nameFont.setBold(_name.has_value());
  if (!_name) nameFont.setWeight(QFont::Normal);
  const QFontMetrics nm(nameFont);
  const QFont subFont = appFont(TextStyle::bodySmall);
  const QFontMetrics sm(subFont);
  const bool hasSub = _name && !_subtitle.isEmpty();
  // One or two lines are centred as a block. At height 58 the inner height is 46; lines of 20 and
  // 16 pixels make a block of 36, so y = 6 + (46 - 36) / 2 = 11.
  const int block = nm.height() + (hasSub ? sm.height() : 0);
  int y = inner.top() + (inner.height() - block) / 2;
  p.setFont(nameFont);
  p.setPen(themeColor(this, _name ? &ColorRoles::onSurface : &ColorRoles::onSurfaceVariant));
  const QString shown = _name ? *_name : AppLocale::s().selectTeamFirst();
  p.drawText(QRect(inner.left(), y, inner.width(), nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(nm, shown, inner.width()));
  if (hasSub) {
    p.setFont(subFont);
    p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
    p.drawText(QRect(inner.left(), y + nm.height(), inner.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(sm, _subtitle, inner.width()));
  }
  p.setFont(materialIconFont(18));
  p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
  p.drawText(QRect(width() - 26, 0, 20, height()), Qt::AlignCenter, glyphText("expand_more"));
}

// ---- The sheet ------------------------------------------------------------------------------

NewGameModal::NewGameModal(AppNavigator& navigator, NewGameModalArgs args, NewGameRunNotifier* lessonRun,
                           QWidget* parent)
    : QWidget(parent), _navigator(navigator), _args(std::move(args)), _model(_args), _lessonRun(lessonRun) {
  // _args is declared before _model, so it is already filled when the model reads it in the
  // initialiser list. The model has to read _args and not the parameter, which has been moved from
  // by then. Keep that member order.
  const AppStrings& s = AppLocale::s();
  setObjectName(QStringLiteral("newGameModal"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 0, 20, 20);
  column->setSpacing(14);

  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  auto* icon = new QLabel();
  icon->setPixmap(materialIcon(QStringLiteral("sports_hockey"), &ColorRoles::primary).pixmap(24, 24));
  header->addWidget(icon);
  _title = new QLabel();
  _title->setFont(appFont(TextStyle::titleLarge));
  header->addWidget(_title, 1);
  _chip = new QLabel();
  _chip->setFont(appFont(TextStyle::labelMedium));
  _chip->setContentsMargins(10, 4, 10, 4);
  _chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                           .arg(themeColor(this, &ColorRoles::secondaryContainer).name(),
                                themeColor(this, &ColorRoles::onSecondaryContainer).name()));
  header->addWidget(_chip);
  column->addLayout(header);

  // Only the shown page takes part in the layout, so the sheet is as tall as its step.
  _page1 = buildStep1();
  _page2 = buildStep2();
  column->addWidget(_page1);
  column->addWidget(_page2);
  (void)s;

  // Only a preview follows a lesson; a normal sheet ignores a notifier even if one is passed.
  if (_args.preview && _lessonRun) {
    connect(_lessonRun, &NewGameRunNotifier::changed, this, &NewGameModal::_followLesson);
  }
  // Has to come last: it fills the still empty title, step chip and name boxes and reads pointers
  // that the two build methods have just set.
  refresh();
}

// Builds the card for one side and stores its name box and swatches in that side's members, where
// refresh() finds them. Each handler captures the side number, so both cards share the same code.
QWidget* NewGameModal::buildTeamCard(int side) {
  // Reads the model when called, which lets the card and its dot follow pickColor() and
  // swapTeams() without being told the new colour.
  auto colorOf = [this, side] { return stoneColor(_model.teamColor(side)); };
  auto* card = new SideCard(colorOf);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout();
  head->setSpacing(6);
  head->addWidget(new SideDot(colorOf));
  auto* label = new QLabel(teamLabel(side));
  label->setFont(appFont(TextStyle::labelLarge));
  head->addWidget(label, 1);
  column->addLayout(head);
  auto* box = new NewGameNameBox();
  connect(box, &NewGameNameBox::clicked, this, [this, side] { _openTeamPicker(side); });
  column->addWidget(box);
  auto* swatches = new QHBoxLayout();
  swatches->setSpacing(4);
  // Swatches are appended in the order of newGameStoneColors(), so swatch(side, index) uses the
  // same index as that list.
  QList<NewGameSwatch*>& list = side == 1 ? _swatches1 : _swatches2;
  for (const QString& color : newGameStoneColors()) {
    auto* swatch = new NewGameSwatch(color);
    // Picking the other side's colour changes both sides in the model, so the handler refreshes
    // the whole sheet and not just this card.
    connect(swatch, &NewGameSwatch::clicked, this, [this, side, color] {
      _model.pickColor(side, color);
      refresh();
    });
    list << swatch;
    swatches->addWidget(swatch);
  }
  swatches->addStretch(1);
  column->addLayout(swatches);
  (side == 1 ? _name1 : _name2) = box;
  // The anchors marked on this sheet are the ones tutorialNewGamePage() sorts into page 1 or page
  // 2. A control moved to the other page needs its case moved there too.
  TutorialTarget::mark(card, side == 1 ? TutorialAnchor::newGameTeam1 : TutorialAnchor::newGameTeam2);
  return card;
}

QWidget* NewGameModal::buildStep1() {
  const AppStrings& s = AppLocale::s();
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* row = new QHBoxLayout();
  row->setSpacing(6);
  // Both cards get stretch 1 and the swap button 0, so the cards share the remaining width
  // equally.
  _card1 = buildTeamCard(1);
  _card2 = buildTeamCard(2);
  row->addWidget(_card1, 1);
  _swap = new QToolButton();
  _swap->setIcon(materialIcon(QStringLiteral("swap_horiz"), &ColorRoles::primary));
  _swap->setIconSize({24, 24});
  _swap->setAutoRaise(true);
  _swap->setToolTip(s.swapTeams());
  _swap->setCursor(Qt::PointingHandCursor);
  connect(_swap, &QToolButton::clicked, this, [this] {
    _model.swapTeams();
    refresh();
  });
  TutorialTarget::mark(_swap, TutorialAnchor::newGameSwap);
  row->addWidget(_swap, 0, Qt::AlignVCenter);
  row->addWidget(_card2, 1);
  column->addLayout(row);

  // Takes part in the layout only while the model holds an error, as refresh() hides it otherwise.
  // Showing it triggers the layout request that makes the sheet grow.
  _error = new QLabel();
  _error->setObjectName(QStringLiteral("newGameError"));
  _error->setWordWrap(true);
  _error->setContentsMargins(12, 8, 12, 8);
  _error->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                            .arg(themeColor(this, &ColorRoles::errorContainer).name(),
                                 themeColor(this, &ColorRoles::onErrorContainer).name()));
  column->addWidget(_error);

  auto* hammerBox = new QWidget();
  auto* hammerColumn = new QVBoxLayout(hammerBox);
  hammerColumn->setContentsMargins(0, 0, 0, 0);
  hammerColumn->setSpacing(6);
  hammerColumn->addWidget(sectionLabel(s.hammerTeam()));
  _hammer = new SegmentedControl();
  _hammer->addSegment(s.teamRed());
  _hammer->addSegment(s.teamYellow());
  connect(_hammer, &SegmentedControl::activated, this, [this](int index) {
    // "red" and "yellow" stand for side 1 and side 2 here, not for the stones in play. If team 1
    // plays blue, segment 0 carries its name and blue, yet still stores "red".
    _model.setHammer(index == 0 ? QStringLiteral("red") : QStringLiteral("yellow"));
    refresh();
  });
  hammerColumn->addWidget(_hammer);
  TutorialTarget::mark(hammerBox, TutorialAnchor::newGameHammer);
  column->addWidget(hammerBox);

  _next = new QPushButton(s.nextToParameters());
  _next->setMinimumHeight(44);
  _next->setCursor(Qt::PointingHandCursor);
  setButtonVariant(_next, ButtonVariant::filled);
  // The button stays enabled with an incomplete choice; the model checks on the click and supplies
  // the error text.
  connect(_next, &QPushButton::clicked, this, &NewGameModal::_goToStep2);
  TutorialTarget::mark(_next, TutorialAnchor::newGameNext);
  column->addWidget(_next);
  return page;
}

QWidget* NewGameModal::buildStep2() {
  const AppStrings& s = AppLocale::s();
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // A discipline with a fixed number of ends gets a text line instead of a choice. _ends then
  // stays null, so refresh() tests it and callers of endsControl() must expect null.
  if (_args.discipline.rules().fixedEnds > 0) {
    auto* info = new QLabel(QString::fromUtf8(kDmEndsLine));
    info->setObjectName(QStringLiteral("newGameDmEnds"));
    info->setFont(appFont(TextStyle::bodyMedium));
    info->setContentsMargins(12, 10, 12, 10);
    info->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(themeColor(this, &ColorRoles::surfaceContainerHighest).name()));
    column->addWidget(info);
  } else {
    auto* endsBox = new QWidget();
    auto* endsColumn = new QVBoxLayout(endsBox);
    endsColumn->setContentsMargins(0, 0, 0, 0);
    endsColumn->setSpacing(6);
    endsColumn->addWidget(sectionLabel(s.ends()));
    _ends = new SegmentedControl();
    _ends->addSegment(s.eightEndsDefault());
    _ends->addSegment(s.tenEnds());
    connect(_ends, &SegmentedControl::activated, this, [this](int index) {
      // Segment 0 means 8 ends and segment 1 means 10; refresh() maps the number back the same
      // way.
      _model.setEnds(index == 0 ? 8 : 10);
      refresh();
    });
    endsColumn->addWidget(_ends);
    TutorialTarget::mark(endsBox, TutorialAnchor::newGameEnds);
    column->addWidget(endsBox);
  }
  auto* sizeBox = new QWidget();
  auto* sizeColumn = new QVBoxLayout(sizeBox);
  sizeColumn->setContentsMargins(0, 0, 0, 0);
  sizeColumn->setSpacing(6);
  sizeColumn->addWidget(sectionLabel(s.buttonRadius()));
  _size = new SegmentedControl();
  for (const char* label : kSizeLabels) _size->addSegment(QString::fromLatin1(label));
  connect(_size, &SegmentedControl::activated, this, [this](int index) {
    _model.setButtonRadiusFeet(newGameButtonSizes()[static_cast<std::size_t>(index)]);
    refresh();
  });
  sizeColumn->addWidget(_size);
  TutorialTarget::mark(sizeBox, TutorialAnchor::newGameButtonSize);
  column->addWidget(sizeBox);

  auto* card = new QWidget();
  card->setObjectName(QStringLiteral("housePreviewCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  // The id selector limits the background and radius to the card itself; a rule without a selector
  // would also apply to the labels inside it.
  card->setStyleSheet(QStringLiteral("#housePreviewCard { background: %1; border-radius: 14px; }")
                          .arg(themeColor(this, &ColorRoles::surfaceContainerHighest).name()));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(14, 10, 14, 10);
  cardColumn->setSpacing(6);
  auto* cardHead = new QHBoxLayout();
  auto* previewTitle = new QLabel(s.housePreview());
  previewTitle->setFont(appFont(TextStyle::labelLarge));
  cardHead->addWidget(previewTitle, 1);
  _sizeLabel = new QLabel();
  _sizeLabel->setFont(appFont(TextStyle::bodySmall));
  cardHead->addWidget(_sizeLabel);
  cardColumn->addLayout(cardHead);
  // The constructor asks for the theme of the new widget, so it gets the modal as parent from the
  // start; adding it to the card's layout then moves it into the card.
  _preview = new NewGameHousePreview(this);
  cardColumn->addWidget(_preview, 0, Qt::AlignHCenter);
  column->addWidget(card);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  _back = new QPushButton(s.back());
  setButtonVariant(_back, ButtonVariant::outlined);
  _back->setMinimumHeight(44);
  _back->setCursor(Qt::PointingHandCursor);
  connect(_back, &QPushButton::clicked, this, [this] {
    _model.back();
    refresh();
  });
  _start = new QPushButton(s.startGame());
  setButtonVariant(_start, ButtonVariant::filled);
  _start->setMinimumHeight(44);
  _start->setCursor(Qt::PointingHandCursor);
  connect(_start, &QPushButton::clicked, this, &NewGameModal::_submit);
  TutorialTarget::mark(_start, TutorialAnchor::newGameStart);
  buttons->addWidget(_back, 2);
  buttons->addWidget(_start, 3);
  column->addLayout(buttons);
  return page;
}

// Any side other than 1 reads the second list, and an index outside the list gives null.
NewGameSwatch* NewGameModal::swatch(int side, int index) const {
  const QList<NewGameSwatch*>& list = side == 1 ? _swatches1 : _swatches2;
  return list.value(index);
}

QCoro::Task<std::optional<NewGameResult>> NewGameModal::show(AppNavigator& navigator, NewGameModalArgs args,
                                                              NewGameRunNotifier* lessonRun) {
  auto* modal = new NewGameModal(navigator, std::move(args), lessonRun, &navigator);
  auto route = makeSheetRoute(modal);
  // push() takes over the unique_ptr below, so the plain pointer is fetched first and the
  // connections are made before the move. With the route as context object they end when it is
  // destroyed.
  Route* r = route.get();
  connect(modal, &NewGameModal::submitted, r, [r](const NewGameResult& result) { r->close(result); });
  // Closing without a value makes the awaited answer empty, so the caller of a preview never
  // receives a game to create.
  connect(modal, &NewGameModal::previewFinished, r, [r] { r->close(); });
  RouteFuture<NewGameResult> answer = navigator.push<NewGameResult>(std::move(route));
  std::optional<NewGameResult> chosen = co_await std::move(answer);
  co_return chosen;
}

// Opens the picker for one side and waits without blocking. The options are taken from the model
// before the wait; the choice is applied afterwards to the model as it is then.
QCoro::Task<> NewGameModal::_openTeamPicker(int side) {
  const int other = side == 1 ? 2 : 1;
  TeamPickerOptions options{.classicTeams = _args.classicTeams,
                            .dmTeams = _args.dmTeams,
                            .currentName = _model.teamName(side),
                            .accent = stoneColor(_model.teamColor(side)),
                            .title = teamLabel(side),
                            .opponentTeamName = _model.teamName(other)};
  // The modal may be destroyed while the picker is open, and the coroutine would then resume with
  // a dangling this. The QPointer turns null in that case.
  QPointer<NewGameModal> self(this);
  auto task = TeamPickerSheet::show(_navigator, std::move(options));
  const std::optional<QString> name = co_await std::move(task);
  // Has to be tested before the first use of a member after the wait. An empty name means nothing
  // was picked, and the side keeps its team.
  if (!self || !name) co_return;
  _model.pickTeam(side, *name);
  refresh();
}

// The model's return value isn't needed: on a refusal the step stays 1 and the error is set, and
// refresh() shows either outcome.
void NewGameModal::_goToStep2() {
  _model.goToStep2(AppLocale::s());
  refresh();
}

// In preview mode the tutorial hears of the press first, then the sheet closes without a result.
// Otherwise the model's result goes out through submitted(), which show() turns into the route's
// answer.
void NewGameModal::_submit() {
  if (_args.preview) {
    TutorialEvents::emit(this, TutorialEvent::newGameStartPressed);
    Q_EMIT previewFinished();
    return;
  }
  Q_EMIT submitted(_model.result());
}

// Runs at each change of the lesson. A step that belongs to neither page, or to the page already
// shown, leaves the sheet alone; a step on the ends control while page 1 is open turns to page 2.
void NewGameModal::_followLesson() {
  if (!_lessonRun) return;
  const std::optional<int> page = tutorialNewGamePage(_lessonRun->run());
  if (!page || *page == _model.step()) return;
  _model.showPage(*page);
  refresh();
}

// Copies the complete model state into the widgets, so it can be called at any time and
// repeatedly. A handler that changes the model must call it, as the model doesn't announce changes
// itself.
void NewGameModal::refresh() {
  const AppStrings& s = AppLocale::s();
  const bool second = _model.step() == 2;
  _title->setText(second ? s.matchParams() : s.newGame());
  _chip->setText(second ? s.step2Of2() : s.step1Of2());
  _page1->setVisible(!second);
  _page2->setVisible(second);
  for (int side : {1, 2}) {
    const QColor color = stoneColor(_model.teamColor(side));
    nameBox(side)->setTeam(_model.teamName(side),
                           newGameTeamSubtitle(s, _model.teamName(side), _args.classicTeams, _args.dmTeams,
                                               _args.discipline.rules().pairs),
                           color);
    // Sets every swatch, not just the new one, since the buttons aren't grouped and the previous
    // mark would otherwise remain.
    for (NewGameSwatch* sw : side == 1 ? _swatches1 : _swatches2) sw->setChecked(sw->colorName() == _model.teamColor(side));
  }
  // The cards read their colour while painting and have no setter, so they need an explicit
  // repaint.
  _card1->update();
  _card2->update();
  _error->setText(_model.error().value_or(QString()));
  _error->setVisible(_model.error().has_value());
  // Until a team is picked the segment falls back to the generic side name, while the colour is
  // already the chosen one.
  _hammer->setSegment(0, _model.teamName(1).value_or(s.teamRed()), stoneColor(_model.teamColor(1)));
  _hammer->setSegment(1, _model.teamName(2).value_or(s.teamYellow()), stoneColor(_model.teamColor(2)));
  _hammer->setSelected(_model.hammer() == QStringLiteral("red") ? 0 : 1);
  if (_ends) _ends->setSelected(_model.ends() == 10 ? 1 : 0);
  // Stays -1 when the radius isn't one of the offered sizes, as a caller's default of 1.5 would
  // be. Comparing doubles with == works for the offered sizes because the control stores values
  // from this same array.
  int sizeIndex = -1;
  for (std::size_t i = 0; i < newGameButtonSizes().size(); ++i)
    if (newGameButtonSizes()[i] == _model.buttonRadiusFeet()) sizeIndex = static_cast<int>(i);
  _size->setSelected(sizeIndex);
  _sizeLabel->setText(CurlingStoneColors::getButtonRadiusLabel(
      [&s](const QString& key, const QString& english) { return s.lookup(key, english); }, _model.buttonRadiusFeet()));
  _preview->setButtonRadiusFeet(_model.buttonRadiusFeet());
}

}  // namespace brumora
