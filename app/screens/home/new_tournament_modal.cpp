/*
 * Builds the new-tournament sheet and keeps its widgets in step with one form object. Input
 * handlers write to the form and, where something visible depends on it, call refresh(), which
 * copies the form back into the widgets. Create trims and checks the input through the form; a
 * valid result leaves by the submitted signal, and show() turns that into the value of its
 * coroutine by closing the route. Each refresh also leads to a new layout request, which the route
 * watches for so that it can fit the sheet's height to the content.
 */
#include "screens/home/new_tournament_modal.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/card.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/typography.h"
#include "ui/one_line.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace brumora {

namespace {
constexpr int kFieldRadius = 14;
const char* const kColors[] = {"red", "yellow", "blue", "green"};
// Radii and labels are matched by index, and that index is also the button id in the segment
// group, so the two arrays must keep the same order and length.
constexpr double kRadii[] = {1.0, 1.6, 2.0};
const char* const kRadiusLabels[] = {"1.0 ft", "1.6 ft (WCF)", "2.0 ft"};

QFont modalFont(int px, QFont::Weight weight, bool italic = false) {
  QFont f = appFont(TextStyle::bodyMedium);
  f.setPixelSize(px);
  f.setWeight(weight);
  f.setItalic(italic);
  return f;
}

// Fonts draw text, so the icon's code point is turned into a string; fromUcs4 also copes with code
// points above U+FFFF, which need two UTF-16 units.
QString glyph(const char* name) {
  const char32_t g = materialGlyph(QString::fromLatin1(name));
  return QString::fromUcs4(&g, 1);
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(modalFont(13, QFont::Medium));
  l->setProperty("textRole", QStringLiteral("variant"));
  return l;
}

QLineEdit* field(const QString& hint, const QString& icon, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setPlaceholderText(hint);
  e->addAction(materialIcon(icon, &ColorRoles::onSurfaceVariant), QLineEdit::LeadingPosition);
  e->setMinimumHeight(44);
  e->setStyleSheet(QStringLiteral("QLineEdit { border-radius: %1px; }").arg(kFieldRadius));
  return e;
}
// A bottom sheet that takes its content's height again whenever the content's layout changes
// (the ice settings unfold, the name error shows).
class TournamentSheetRoute : public BottomSheetRoute {
 public:
  explicit TournamentSheetRoute(QWidget* content)
      : BottomSheetRoute(content, PopupOptions{.name = QStringLiteral("newTournamentSheet")}), _content(content) {
    // The filter sees the content's layout requests from here on; the first placement has to be
    // set by hand because no request may have arrived yet.
    content->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed and then passed to the base class, so the content still handles
    // its own layout request.
    if (watched == _content && event->type() == QEvent::LayoutRequest) place();
    return BottomSheetRoute::eventFilter(watched, event);
  }

 private:
  void place() {
    Surface* s = surface();
    // The placement is a function of the available area, so the height is worked out from the live
    // layout whenever the popup view calls it, not frozen at this moment.
    popupView()->setPlacement([s](const QRect& area) {
      const int width = qMin(area.width(), 640);
      QLayout* layout = s->layout();
      // Without activating first, the size hints could still describe the content before the last
      // show or hide.
      layout->activate();
      // Wrapped text gets taller as the width shrinks, so where the layout supports it the height
      // is asked for at the final width and not taken from the plain hint.
      const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                     : layout->totalSizeHint().height();
      const int height = qMin(area.height() - 48, wanted);
      // The sheet is centred and sits on the bottom edge, with at least 48 px left free above it.
      // QRect::bottom() is one less than top plus height, hence the + 1. In a 1000 by 800 area at
      // the origin, content wanting 500 gives x 180, y 300, width 640, height 500; content wanting
      // 900 is cut to 752 and scrolls.
      return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    });
  }

  QWidget* _content;
};
}  // namespace

SheetColumnScroll::SheetColumnScroll(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

QSize SheetColumnScroll::sizeHint() const {
  // QScrollArea limits its own hint to a size based on the font, which would keep the sheet short
  // even with room to spare; the inner widget's full hint is returned instead, and scrolling
  // starts when the route caps the height.
  return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

TournamentColorDot::TournamentColorDot(QString color, QWidget* parent)
    : QAbstractButton(parent), _color(std::move(color)) {
  setCursor(Qt::PointingHandCursor);
  // The size is fixed at 26 by 26, so the row's layout cannot stretch the circle into an ellipse.
  setFixedSize(sizeHint());
  setToolTip(_color);
}

void TournamentColorDot::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void TournamentColorDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF dot = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setBrush(QColor::fromRgba(CurlingStoneColors::getColor(_color)));
  if (_selected) {
    // A pen is centred on its outline, so the selected circle is drawn 1 px smaller on each side:
    // 20 px across plus half of the 2 px pen at both edges gives the same 22 px as an unselected
    // dot.
    p.setPen(QPen(accentColors().onAccent, 2));
    p.drawEllipse(dot.adjusted(1, 1, -1, -1));
    QFont f = materialIconFont(14);
    p.setFont(f);
    p.setPen(accentColors().onAccent);
    p.drawText(dot, Qt::AlignCenter, glyph("check"));
  } else {
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot);
  }
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(themeColor(this, &ColorRoles::primary), 1.5));
    // Insetting by half the pen's 1.5 px keeps the focus ring inside the widget, where it would
    // otherwise be clipped; it lies in the 2 px margin left around the dot.
    p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
  }
}

TrackedTeamBox::TrackedTeamBox(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The clear button is a child widget that takes its own clicks, so clearing the team does not
  // also click the box and open the picker.
  _clear = new QToolButton(this);
  _clear->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  _clear->setIconSize(QSize(18, 18));
  _clear->setAutoRaise(true);
  _clear->setFixedSize(28, 28);
  _clear->setCursor(Qt::PointingHandCursor);
  _clear->hide();
}

void TrackedTeamBox::setTeam(const std::optional<QString>& team) {
  _team = team;
  // The button is visible exactly when there is a team to clear, and paintEvent relies on this
  // when it chooses where the text must end.
  _clear->setVisible(team.has_value());
  _clear->setToolTip(AppLocale::s().cancel());
  update();
}

QString TrackedTeamBox::valueText() const {
  return _team ? *_team : QStringLiteral("— ") + AppLocale::s().noTrackedTeam() + QStringLiteral(" —");
}

QSize TrackedTeamBox::sizeHint() const { return {240, 60}; }

void TrackedTeamBox::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // The button is in no layout, so it is placed by hand on each resize: 10 px from the right edge
  // and centred vertically. In a 240 by 60 box it lands at x 202, y 16.
  _clear->move(width() - _clear->width() - 10, (height() - _clear->height()) / 2);
}

void TrackedTeamBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel of inset keeps the 1 px border within the widget and on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor primary = themeColor(this, &ColorRoles::primary);
  p.setPen(QPen(_team ? primary : themeColor(this, &ColorRoles::outline), _team ? 1.5 : 1));
  p.setBrush(underMouse() ? themeColor(this, &ColorRoles::primary, 0.04) : QColor(Qt::transparent));
  p.drawRoundedRect(box, kFieldRadius, kFieldRadius);
  if (hasFocus()) {
    p.setPen(QPen(primary, 2));
    p.setBrush(Qt::NoBrush);
    // The focus border lies 1 px further in, and its radius is reduced by the same amount so that
    // both corner curves stay parallel.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kFieldRadius - 1, kFieldRadius - 1);
  }
  const QColor variant = themeColor(this, &ColorRoles::onSurfaceVariant);
  p.setFont(materialIconFont(22));
  p.setPen(_team ? primary : variant);
  const QRect icon(14, 0, 24, height());
  p.drawText(icon, Qt::AlignCenter, glyph("shield"));
  const int textLeft = icon.right() + 12;
  // The text ends before whatever stands on the right, the clear button or the unfold icon. At
  // width 240 both cases give 196 (202 - 6 and 240 - 44), and with textLeft at 37 + 12 = 49 the
  // text has 147 px, so its width does not jump when a team is chosen or cleared.
  const int right = _team ? _clear->x() - 6 : width() - 44;
  p.setFont(modalFont(12, QFont::Normal));
  p.setPen(variant);
  const QRect captionRect(textLeft, 10, right - textLeft, 16);
  p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(AppLocale::s().myTeamForStats(), Qt::ElideRight, captionRect.width()));
  const QRect valueRect(textLeft, 28, right - textLeft, 22);
  if (_team) {
    p.setFont(modalFont(15, QFont::Bold));
    p.setPen(themeColor(this, &ColorRoles::onSurface));
  } else {
    p.setFont(modalFont(14, QFont::Normal, true));
    p.setPen(variant);
  }
  p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(p.fontMetrics(), valueText(), valueRect.width()));
  if (!_team) {
    p.setFont(materialIconFont(22));
    p.setPen(variant);
    p.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter,
               glyph("unfold_more"));
  }
}

NewTournamentModal::NewTournamentModal(NewTournamentModalArgs args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)) {
  const AppStrings& s = AppLocale::s();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The scroll area fills the sheet and everything else lives in its inner widget, so a low window
  // scrolls the form instead of squeezing it.
  _scroll = new SheetColumnScroll(this);
  outer->addWidget(_scroll);
  auto* inner = new QWidget(_scroll);
  inner->setAutoFillBackground(false);
  _scroll->setWidget(inner);
  _scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(0);

  auto* title = new QHBoxLayout;
  title->setSpacing(10);
  auto* trophy = new QLabel(inner);
  trophy->setPixmap(materialIcon(QStringLiteral("emoji_events"), &ColorRoles::primary).pixmap(26, 26));
  title->addWidget(trophy);
  auto* titleText = new QLabel(s.newTournament(), inner);
  titleText->setFont(modalFont(18, QFont::Bold));
  title->addWidget(titleText, 1);
  column->addLayout(title);
  column->addSpacing(18);

  column->addWidget(caption(s.tournamentName() + QStringLiteral(" *"), inner));
  column->addSpacing(6);
  _name = field(QStringLiteral("Чемпионат Москвы 2026"), QStringLiteral("title"), inner);
  column->addWidget(_name);
  _nameError = new QLabel(inner);
  _nameError->setFont(modalFont(12, QFont::Normal));
  _nameError->setProperty("textRole", QStringLiteral("error"));
  // The error line starts hidden and takes no height until refresh() finds an error in the form.
  _nameError->hide();
  column->addSpacing(4);
  column->addWidget(_nameError);
  column->addSpacing(10);

  column->addWidget(caption(s.location(), inner));
  column->addSpacing(6);
  _location = field(QStringLiteral("Ледовый дворец «Айсберг»"), QStringLiteral("place"), inner);
  column->addWidget(_location);
  column->addSpacing(14);

  _teamBox = new TrackedTeamBox(inner);
  _teamBox->setMinimumHeight(60);
  column->addWidget(_teamBox);
  column->addSpacing(14);

  _iceHeader = new QPushButton(inner);
  setButtonVariant(_iceHeader, ButtonVariant::text);
  _iceHeader->setCursor(Qt::PointingHandCursor);
  _iceHeader->setMinimumHeight(40);
  _iceHeader->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 4px; }"));
  // The header is a button with its own row of labels inside, which allows an arrow at the far
  // right. Those labels are made transparent to the mouse, so a press on the text or an icon
  // reaches the button beneath.
  auto* headerRow = new QHBoxLayout(_iceHeader);
  headerRow->setContentsMargins(4, 0, 4, 0);
  auto* tune = new QLabel(_iceHeader);
  tune->setPixmap(materialIcon(QStringLiteral("tune"), &ColorRoles::primary).pixmap(20, 20));
  tune->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(tune);
  auto* iceText = new QLabel(s.defaultIceSettings(), _iceHeader);
  iceText->setFont(modalFont(14, QFont::DemiBold));
  iceText->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::primary).name()));
  iceText->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(iceText, 1);
  auto* arrow = new QLabel(_iceHeader);
  // The arrow is not kept as a member; refresh() finds it by this name, so both places must use
  // the same string.
  arrow->setObjectName(QStringLiteral("iceArrow"));
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(arrow);
  column->addWidget(_iceHeader);

  _iceBox = new QFrame(inner);
  _iceBox->setObjectName(QStringLiteral("iceBox"));
  // The id selector limits the border to this frame; a bare rule would cascade to the captions and
  // buttons inside it.
  _iceBox->setStyleSheet(QStringLiteral("#iceBox { border: 1px solid %1; border-radius: 14px; }")
                             .arg(themeColor(this, &ColorRoles::outlineVariant).name()));
  auto* ice = new QVBoxLayout(_iceBox);
  ice->setContentsMargins(14, 12, 14, 14);
  ice->setSpacing(8);
  ice->addWidget(caption(s.buttonRadius(), _iceBox));
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  _radius = new QButtonGroup(this);
  _radius->setExclusive(true);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(kRadiusLabels[i]), _iceBox);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    // Only the outer corners are rounded, so the three segments read as one pill. The corner rule
    // stands after border-radius: 0 in the sheet and so overrides it; the middle segment adds an
    // empty string and stays square.
    const QString corners = i == 0   ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                            : i == 2 ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                     : QString();
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                    "border-radius: 0; %3 padding: 0 6px; }"
                                    "QPushButton:checked { background: %4; color: %5; }")
                         .arg(themeColor(this, &ColorRoles::onSurface).name(),
                              themeColor(this, &ColorRoles::outline).name(), corners,
                              themeColor(this, &ColorRoles::secondaryContainer).name(),
                              themeColor(this, &ColorRoles::onSecondaryContainer).name()));
    // The id is the index into kRadii; the click handler and refresh() both depend on it.
    _radius->addButton(b, i);
    segments->addWidget(b, 1);
  }
  ice->addLayout(segments);
  ice->addSpacing(4);
  ice->addWidget(caption(s.stoneColor(), _iceBox));
  auto* dots = new QHBoxLayout;
  dots->setSpacing(4);
  // This lambda runs only inside the constructor, so it may capture locals by reference. The click
  // handler within it lives on with the dot and therefore copies the side and the dot pointer.
  auto addSide = [&](const char* label, QList<TournamentColorDot*>& list, NewTournamentForm::Side side) {
    auto* l = new QLabel(QString::fromLatin1(label), _iceBox);
    l->setFont(modalFont(14, QFont::DemiBold));
    dots->addWidget(l);
    for (const char* c : kColors) {
      auto* dot = new TournamentColorDot(QString::fromLatin1(c), _iceBox);
      list << dot;
      dots->addWidget(dot);
      connect(dot, &QAbstractButton::clicked, this, [this, side, dot] {
        _form.tapColor(side, dot->color());
        // A tap can change both sides when the colours swap, so both rows are updated and not just
        // the tapped dot.
        refresh();
      });
    }
  };
  addSide("1: ", _dots1, NewTournamentForm::Side::team1);
  dots->addStretch(1);
  addSide("2: ", _dots2, NewTournamentForm::Side::team2);
  ice->addLayout(dots);
  column->addSpacing(6);
  column->addWidget(_iceBox);
  column->addSpacing(18);

  _create = new QPushButton(materialIcon(QStringLiteral("check"), &ColorRoles::onPrimary), s.createTournamentAction(), inner);
  setButtonVariant(_create, ButtonVariant::filled);
  _create->setMinimumHeight(48);
  _create->setCursor(Qt::PointingHandCursor);
  _create->setDefault(true);  // Enter in any field submits
  column->addWidget(_create);

  // Typing clears a shown error in the form, so a refresh is needed to hide its label. The
  // location handler below needs none, since nothing else on the sheet depends on that text.
  connect(_name, &QLineEdit::textChanged, this, [this](const QString& text) {
    _form.setName(text);
    refresh();
  });
  connect(_location, &QLineEdit::textChanged, this, [this](const QString& text) { _form.locationText = text; });
  connect(_teamBox, &QAbstractButton::clicked, this, [this] { _chooseTrackedTeam(); });
  connect(_teamBox->clearButton(), &QToolButton::clicked, this, [this] {
    _form.trackedTeam.reset();
    refresh();
  });
  connect(_iceHeader, &QPushButton::clicked, this, [this] {
    _form.iceSettingsOpen = !_form.iceSettingsOpen;
    refresh();
  });
  // idClicked fires for user clicks only, so the setChecked calls in refresh() do not come back
  // here.
  connect(_radius, &QButtonGroup::idClicked, this, [this](int id) {
    _form.buttonRadiusFeet = kRadii[id];
    refresh();
  });
  connect(_create, &QPushButton::clicked, this, &NewTournamentModal::_submit);
  // Runs after all widgets exist, because refresh() touches nearly every one of them; it brings
  // the form's defaults on screen: ice settings folded, 1.6 ft, red and yellow.
  refresh();
  // The sheet is not on screen yet while it is being constructed, so the focus is set on the next
  // turn of the event loop. If the field is gone by then, nothing happens.
  QTimer::singleShot(0, _name, [n = QPointer<QLineEdit>(_name)] {
    if (n) n->setFocus(Qt::PopupFocusReason);
  });
}

QList<QAbstractButton*> NewTournamentModal::radiusSegments() const { return _radius->buttons(); }

QList<TournamentColorDot*> NewTournamentModal::colorDots(NewTournamentForm::Side side) const {
  return side == NewTournamentForm::Side::team1 ? _dots1 : _dots2;
}

// Copies the form into the widgets, one way only. It does not write the text fields, so the cursor
// and selection survive, and it can be called again at any time without changing the form.
void NewTournamentModal::refresh() {
  _nameError->setText(_form.nameError.value_or(QString()));
  _nameError->setVisible(_form.nameError.has_value());
  // Style sheet rules that select on a dynamic property are not re-evaluated when it changes, so
  // the field is unpolished and polished again. The comparison avoids that work on each keystroke
  // when the error state is unchanged.
  if (_name->property("error").toBool() != _form.nameError.has_value()) {
    _name->setProperty("error", _form.nameError.has_value());
    _name->style()->unpolish(_name);
    _name->style()->polish(_name);
  }
  _teamBox->setTeam(_form.trackedTeam);
  _iceBox->setVisible(_form.iceSettingsOpen);
  if (auto* arrow = _iceHeader->findChild<QLabel*>(QStringLiteral("iceArrow"))) {
    arrow->setPixmap(materialIcon(_form.iceSettingsOpen ? QStringLiteral("keyboard_arrow_up")
                                                        : QStringLiteral("keyboard_arrow_down"),
                                  &ColorRoles::primary)
                         .pixmap(22, 22));
  }
  for (int i = 0; i < 3; ++i) {
    // The values are doubles, so they are compared with a tolerance. The group is exclusive:
    // checking the matching segment unchecks the previous one.
    _radius->button(i)->setChecked(qFuzzyCompare(kRadii[i], _form.buttonRadiusFeet));
  }
  for (auto* d : _dots1) d->setSelected(d->color() == _form.team1Color);
  for (auto* d : _dots2) d->setSelected(d->color() == _form.team2Color);
  // The inner layout must settle first, since the scroll area's hint is read from it.
  // updateGeometry() then invalidates the sheet's outer layout, and the resulting layout request
  // makes the route place the sheet again.
  _scroll->widget()->layout()->activate();
  _scroll->updateGeometry();
}

void NewTournamentModal::_submit() {
  // The texts are taken straight from the fields, so the form holds what is on screen at the
  // moment of submitting.
  _form.nameText = _name->text();
  _form.locationText = _location->text();
  std::optional<NewTournamentResult> result = _form.submit(AppLocale::s().enterTournamentName());
  refresh();
  // Emitted last, because a listener may close the sheet in response. Without a result the refresh
  // above has already shown the error and the sheet stays open.
  if (result) Q_EMIT submitted(*result);
}

QCoro::Task<> NewTournamentModal::_chooseTrackedTeam() {
  if (!_args.pickTeam) co_return;
  // The sheet can be closed and destroyed while the picker is open, so after the await this
  // pointer is tested before any member is touched.
  QPointer<NewTournamentModal> self(this);
  // The team lists are copied into the question, so the sheet keeps its own for the next time the
  // picker opens. Absent mixed-doubles teams become an empty list.
  TrackedTeamQuestion pick{.classicTeams = _args.availableTeams,
                       .dmTeams = _args.dmTeams.value_or(std::vector<DmTeam>{}),
                       .currentName = _form.trackedTeam,
                       .accent = themeColor(this, &ColorRoles::primary),
                       .title = AppLocale::s().myTeamForStats()};
  auto picking = _args.pickTeam(std::move(pick));
  const std::optional<QString> chosen = co_await std::move(picking);
  // Leaving the picker without a choice keeps the present team; removing it is the clear button's
  // job.
  if (!self || !chosen) co_return;
  _form.trackedTeam = *chosen;
  refresh();
}

QCoro::Task<std::optional<NewTournamentResult>> NewTournamentModal::show(AppNavigator& navigator,
                                                                          NewTournamentModalArgs args) {
  auto* sheet = new NewTournamentModal(std::move(args), &navigator);
  auto route = std::make_unique<TournamentSheetRoute>(sheet);
  // The raw pointer is taken before the route is moved away. Moving the unique_ptr changes the
  // owner but not the object's address, so the handler can still close it; with the route as the
  // connection's context, the handler is dropped when the route dies.
  BottomSheetRoute* r = route.get();
  QObject::connect(sheet, &NewTournamentModal::submitted, r,
                   [r](const NewTournamentResult& result) { r->close(result); });
  auto pushed = navigator.push<NewTournamentResult>(std::move(route));
  co_return co_await std::move(pushed);
}

}  // namespace brumora
