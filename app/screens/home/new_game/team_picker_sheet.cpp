/*
 * Shows a searchable list of teams in a bottom sheet and hands the chosen name back to a waiting
 * coroutine. The full team list is built once; each change of the search text then filters it into
 * rows, and the row widgets are thrown away and built again. A click on a tile travels as a signal
 * from tile to sheet to route, and closing the route with the name completes the wait. The close
 * button ends the same wait without a name. Teams are told apart by name alone, both for the marks
 * on the tiles and in the answer.
 */
#include "screens/home/new_game/team_picker_sheet.h"

#include "l10n/app_locale.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"
#include "ui/contrast.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/one_line.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct PickerMetrics {
  int tileHeight = 64;
  int avatar = 38;
  int tileGap = 8;
  int dot = 14;
  qreal sheetHeight = 0.75;  // of the window
  int sheetMaxWidth = 640;
  QMargins margins{20, 0, 20, 16};
};
constexpr PickerMetrics kPicker;

// A bottom sheet of a fixed share of the window's height.
class TeamPickerRoute : public BottomSheetRoute {
 public:
  // The sheet is centred and stands on the bottom edge; QRect::bottom() is the last row inside the
  // area, hence the + 1. In an area of 1000 by 800 at the origin it is 640 wide and 600 high, with
  // its corner at (180, 200).
  explicit TeamPickerRoute(QWidget* content)
      : BottomSheetRoute(content, PopupOptions{.name = QStringLiteral("teamPicker")}) {
    popupView()->setPlacement([](const QRect& area) {
      const int width = qMin(area.width(), kPicker.sheetMaxWidth);
      const int height = qRound(area.height() * kPicker.sheetHeight);
      return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
    });
  }
};

class GlowDot : public QWidget {
 public:
  // The extra 8 pixels leave room for the halo: the widget is 22 across, the halo 20 and the solid
  // dot 14.
  explicit GlowDot(QColor color) : _color(color) { setFixedSize(kPicker.dot + 8, kPicker.dot + 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor glow = _color;
    glow.setAlphaF(0.3);
    p.setBrush(glow);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    p.setBrush(_color);
    p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
  }

 private:
  QColor _color;
};

// The text reads as an icon only in the icon font, so a caller sets materialIconFont on the
// painter before drawing it.
QString pickerGlyphText(const char* name) {
  const char32_t glyph = materialGlyph(QString::fromLatin1(name));
  return QString::fromUcs4(&glyph, 1);
}

}  // namespace

TeamPickerTile::TeamPickerTile(PickerTeam team, PickerMark mark, QColor accent, QWidget* parent)
    : QAbstractButton(parent), _team(std::move(team)), _mark(mark), _accent(accent) {
  setCursor(Qt::PointingHandCursor);
  // Painting uses _team, not this text; it gives the button a name for accessibility tools.
  setText(_team.name);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::StrongFocus);
}

QSize TeamPickerTile::sizeHint() const { return {240, kPicker.tileHeight}; }

// At the hinted height of 64 the circle starts at (12, 13) and ends at x = 50.
QRectF TeamPickerTile::avatarRect() const {
  return {12, (height() - kPicker.avatar) / 2.0, qreal(kPicker.avatar), qreal(kPicker.avatar)};
}

void TeamPickerTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool chosen = _mark == PickerMark::chosen;
  // The inset is half of the widest frame pen, 1.5, so that stroke isn't cut off at the widget's
  // edge.
  const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  QColor fill = chosen ? _accent : themeColor(this, &ColorRoles::surfaceContainerHighest);
  fill.setAlphaF(chosen ? 0.12 : (underMouse() ? 0.6 : 0.35));
  p.setBrush(fill);
  p.setPen(chosen ? QPen(_accent, 1.5)
                  : QPen(themeColor(this, &ColorRoles::outline, _mark == PickerMark::opponent ? 0.6 : 0.3), 1));
  p.drawRoundedRect(frame, kRadius, kRadius);
  // The focus ring goes over the same frame with the brush off; otherwise the translucent fill
  // would be painted twice and look denser.
  if (hasFocus()) {
    p.setPen(QPen(themeColor(this, &ColorRoles::primary), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, kRadius, kRadius);
  }

  const QRectF avatar = avatarRect();
  p.setPen(Qt::NoPen);
  p.setBrush(chosen ? _accent : themeColor(this, &ColorRoles::primaryContainer));
  p.drawEllipse(avatar);
  p.setPen(chosen ? inkOn(_accent, accentColors().onAccent, accentColors().onBrightAccent)
                  : themeColor(this, &ColorRoles::onPrimaryContainer));
  p.setFont(appFont(TextStyle::titleMedium));
  p.drawText(avatar, Qt::AlignCenter, pickerAvatarLetter(_team.name));

  // Width kept free on the right: 110 for the opponent chip, 40 for a single icon. Text starts at
  // x = 62, so a tile 400 wide leaves 228 or 298 pixels before names are elided.
  const int trailing = _mark == PickerMark::opponent ? 110 : 40;
  const int textLeft = static_cast<int>(avatar.right()) + 12;
  const int textWidth = width() - textLeft - trailing;
  QFont titleFont = appFont(TextStyle::titleSmall);
  titleFont.setBold(true);
  const QFontMetrics tm(titleFont);
  const QFont subFont = appFont(TextStyle::bodySmall);
  const QFontMetrics sm(subFont);
  const bool hasSub = !_team.subtitle.isEmpty();
  // Title and subtitle are centred as one block. With line heights of 20 and 16 the block is 38,
  // so in a tile of 64 the title starts at 13 and the subtitle at 35; without a subtitle the title
  // is centred alone.
  const int block = tm.height() + (hasSub ? sm.height() + 2 : 0);
  int y = (height() - block) / 2;
  p.setFont(titleFont);
  p.setPen(chosen ? themeColor(this, &ColorRoles::primary) : themeColor(this, &ColorRoles::onSurface));
  p.drawText(QRect(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(tm, _team.name, textWidth));
  if (hasSub) {
    y += tm.height() + 2;
    p.setFont(subFont);
    p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
    p.drawText(QRect(textLeft, y, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(sm, _team.subtitle, textWidth));
  }

  // Ends 12 pixels before the tile's edge, which leaves 98 pixels for the chip or 28 for the icon.
  const QRect right(width() - trailing, 0, trailing - 12, height());
  if (_mark == PickerMark::opponent) {
    const QString label = AppLocale::s().opponentBadge();
    QFont chipFont = appFont(TextStyle::labelMedium);
    const QFontMetrics cm(chipFont);
    // The 30 is the chip's inner padding, 24 on the left for the icon and 6 on the right, and must
    // match the adjustment used when the label is drawn. It leaves the label at most 68 pixels.
    const QString shown = cm.elidedText(label, Qt::ElideRight, right.width() - 30);
    const int w = cm.horizontalAdvance(shown) + 30;
    const QRectF chip(right.right() - w, height() / 2.0 - 12, w, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::secondaryContainer));
    p.drawRoundedRect(chip, 12, 12);
    p.setPen(themeColor(this, &ColorRoles::onSecondaryContainer));
    p.setFont(materialIconFont(14));
    p.drawText(QRectF(chip.left() + 6, chip.top(), 16, chip.height()), Qt::AlignCenter,
               pickerGlyphText("swap_horiz"));
    p.setFont(chipFont);
    p.drawText(chip.adjusted(24, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
  } else {
    p.setFont(materialIconFont(chosen ? 22 : 20));
    p.setPen(chosen ? _accent : themeColor(this, &ColorRoles::onSurfaceVariant));
    p.drawText(right, Qt::AlignVCenter | Qt::AlignRight,
               pickerGlyphText(chosen ? "check_circle" : "chevron_right"));
  }
}

TeamPickerSheet::TeamPickerSheet(TeamPickerOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const AppStrings& s = AppLocale::s();
  // Stays unchanged for the life of the sheet, since the rows refer to teams by their index in
  // this list.
  _teams = pickerTeams(s, _options.classicTeams, _options.dmTeams);
  setObjectName(QStringLiteral("teamPickerSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPicker.margins);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  header->addWidget(new GlowDot(_options.accent));
  auto* title = new QLabel(_options.title);
  QFont titleFont = appFont(TextStyle::titleMedium);
  titleFont.setBold(true);
  title->setFont(titleFont);
  header->addWidget(title, 1);
  auto* close = new QToolButton();
  close->setIcon(materialIcon(QStringLiteral("close"), &ColorRoles::onSurfaceVariant));
  close->setIconSize({22, 22});
  close->setAutoRaise(true);
  close->setToolTip(s.close());
  close->setCursor(Qt::PointingHandCursor);
  _close = close;
  connect(close, &QToolButton::clicked, this, &TeamPickerSheet::closeRequested);
  header->addWidget(close);
  column->addLayout(header);

  _search = new QLineEdit();
  _search->setObjectName(QStringLiteral("teamPickerSearch"));
  _search->setPlaceholderText(s.searchTeams());
  _search->addAction(materialIcon(QStringLiteral("search"), &ColorRoles::onSurfaceVariant),
                     QLineEdit::LeadingPosition);
  _search->setMinimumHeight(44);
  // Shown only while the query is not empty.
  _clear = _search->addAction(materialIcon(QStringLiteral("clear"), &ColorRoles::onSurfaceVariant),
                              QLineEdit::TrailingPosition);
  _clear->setVisible(false);
  // Clearing the field changes its text, so the list returns to the full set through the
  // textChanged connection below.
  connect(_clear, &QAction::triggered, _search, &QLineEdit::clear);
  connect(_search, &QLineEdit::textChanged, this, &TeamPickerSheet::rebuild);
  column->addWidget(_search);

  auto* divider = new QFrame();
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::outlineVariant).name()));
  column->addWidget(divider);

  auto* scroll = new QScrollArea();
  _scroll = scroll;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list take the viewport's width, so the tiles stretch with the sheet.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  _list = new QWidget();
  _list->setAutoFillBackground(false);
  _listLayout = new QVBoxLayout(_list);
  _listLayout->setContentsMargins(0, 0, 4, 0);
  _listLayout->setSpacing(kPicker.tileGap);
  scroll->setWidget(_list);
  column->addWidget(scroll, 1);

  // Shares the remaining height with the scroll area: both have stretch 1, and rebuild() shows
  // just one of them.
  _empty = new QWidget();
  auto* emptyColumn = new QVBoxLayout(_empty);
  emptyColumn->addStretch(1);
  auto* icon = new QLabel();
  icon->setPixmap(materialIcon(QStringLiteral("search_off"), &ColorRoles::onSurfaceVariant).pixmap(48, 48));
  icon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(icon);
  auto* emptyTitle = new QLabel(s.noTeamsFound());
  QFont bold = appFont(TextStyle::titleSmall);
  bold.setBold(true);
  emptyTitle->setFont(bold);
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyDesc = new QLabel(s.noTeamsFoundDesc());
  emptyDesc->setAlignment(Qt::AlignCenter);
  emptyDesc->setWordWrap(true);
  emptyDesc->setStyleSheet(
      QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::onSurfaceVariant).name()));
  emptyColumn->addWidget(emptyDesc);
  // Twice the stretch used above the icon, so the message sits above the middle: 300 spare pixels
  // split into 100 and 200.
  emptyColumn->addStretch(2);
  column->addWidget(_empty, 1);
  // Must come last, because it uses the search field, the clear action, the list and the empty
  // state.
  rebuild();
}

QCoro::Task<std::optional<QString>> TeamPickerSheet::show(AppNavigator& navigator, TeamPickerOptions options) {
  auto* sheet = new TeamPickerSheet(std::move(options), &navigator);
  auto route = std::make_unique<TeamPickerRoute>(sheet);
  // Taken before the move below, which leaves the unique_ptr empty. The route is also the context
  // of both connections, so they end with it.
  Route* r = route.get();
  connect(sheet, &TeamPickerSheet::picked, r, [r](const QString& name) { r->close(name); });
  // Closing without a value makes the awaited answer empty, which the caller reads as no choice.
  connect(sheet, &TeamPickerSheet::closeRequested, r, [r] { r->close(); });
  RouteFuture<QString> answer = navigator.push<QString>(std::move(route));
  std::optional<QString> chosen = co_await std::move(answer);
  co_return chosen;
}

// Direct children are enough, and they are the current tiles only, because rebuild() detaches the
// old ones at once.
QList<TeamPickerTile*> TeamPickerSheet::tiles() const {
  return _list->findChildren<TeamPickerTile*>(Qt::FindDirectChildrenOnly);
}

QStringList TeamPickerSheet::headers() const {
  QStringList out;
  for (QLabel* l : _list->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) out << l->text();
  return out;
}

// Asks for the widget's own hidden flag; isVisible() would also be false whenever the sheet itself
// isn't on screen.
bool TeamPickerSheet::showsEmptyState() const { return !_empty->isHidden(); }

// A press that reaches the sheet itself takes the focus out of the search field.
void TeamPickerSheet::mousePressEvent(QMouseEvent* event) {
  if (_search->hasFocus()) _search->clearFocus();
  QWidget::mousePressEvent(event);
}

void TeamPickerSheet::rebuild() {
  // A layout doesn't own the widgets it arranges, so widget and item are released separately.
  // deleteLater() waits for the event loop; removing the parent right away keeps old rows out of
  // tiles() and headers(). Hiding comes first, since a widget without a parent counts as a window.
  // Gaps and the final stretch have no widget, so only their item is deleted.
  while (QLayoutItem* item = _listLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
      w->setParent(nullptr);
    }
    delete item;
  }
  const QString query = pickerQuery(_search->text());
  // Follows the prepared query, not the raw text, so spaces alone don't bring up the clear button.
  _clear->setVisible(!query.isEmpty());
  const std::vector<PickerRow> rows = pickerRows(AppLocale::s(), _teams, query);
  for (const PickerRow& row : rows) {
    switch (row.kind) {
      case PickerRow::Kind::header: {
        auto* label = new QLabel(row.header, _list);
        QFont f = appFont(TextStyle::labelMedium);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(this, &ColorRoles::primary).name()));
        _listLayout->addWidget(label);
        break;
      }
      case PickerRow::Kind::gap:
        _listLayout->addSpacing(8);
        break;
      case PickerRow::Kind::team: {
        // The index points into the full list, not the filtered one. It is read only for team
        // rows; on other rows it can still be the default -1, which the cast would turn into a
        // huge index.
        const PickerTeam& team = _teams[static_cast<std::size_t>(row.team)];
        auto* tile = new TeamPickerTile(
            team, pickerMark(team.name, _options.currentName, _options.opponentTeamName), _options.accent, _list);
        // The name is captured by value, so the handler depends on neither the row nor the loop's
        // reference.
        connect(tile, &TeamPickerTile::clicked, this, [this, name = team.name] { Q_EMIT picked(name); });
        _listLayout->addWidget(tile);
        break;
      }
    }
  }
  // Takes up the spare height, so a short result stays at the top with normal gaps. It is an item
  // of the layout too, so the loop above removes it before the next fill.
  _listLayout->addStretch(1);
  _empty->setVisible(rows.empty());
  _scroll->setVisible(!rows.empty());
}

}  // namespace brumora
