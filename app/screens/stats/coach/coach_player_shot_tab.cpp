/*
 * Shows a table of figures per player and shot category under a row of drop-down filters. A choice
 * goes from the drop-down's chosen signal to CoachFiltersBar::choose(), which passes a changed
 * copy of the filters to the onChange callback. The table follows when the owner calls
 * showFilters() on the tab: this sets the drop-downs, filters the shots through the model, and
 * shows either the table or a message. The two small layout classes at the top let the filters
 * wrap and the table scroll sideways on a narrow page.
 */
#include "screens/stats/coach/coach_player_shot_tab.h"

#include "l10n/app_locale.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "ui/card.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brumora {

namespace {

struct TabStyle {
  int fieldWidth = 160;
  int fieldLabelGap = 4;
  int flowSpacing = 12;
  int pageMargin = 16;
  int sectionGap = 12;
  int cardPadding = 12;
  int maxContentWidth = 960;
  int cellPadH = 12;
  int rowHeight = 40;
  int headerHeight = 40;
  int minValueColumn = 72;
};
constexpr TabStyle kStyle;

// Lays its items left to right and wraps them; asks for the height its width needs.
class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
  }
  // The items belong to the layout and are deleted here, since takeAt() of this class can no
  // longer be reached once the base destructor runs. The widgets in them belong to their parent.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { _items.append(item); }
  int count() const override { return int(_items.size()); }
  // value() gives null for an index out of range, as QLayout requires of itemAt(); at() would
  // assert there.
  QLayoutItem* itemAt(int i) const override { return _items.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A trial run of the placing that setGeometry() does: same wrapping, but no item is moved.
  int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  // The widest and the tallest item taken together, which is the room for one item per line at the
  // narrowest. The real height comes from heightForWidth().
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    return size;
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    place(rect, true);
  }

 private:
  // Places items from the left and returns the height used. With fields 160 wide and a spacing of
  // 12, x runs 0, 172, 344. The third field ends at 504, so a width of 504 holds three, and a
  // width of 500 moves the third to a new line.
  int place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
      const QSize hint = item->sizeHint();
      // The first test keeps an item wider than the whole row on its line, where a wrap would only
      // leave an empty line above it. QRect::right() is x + width - 1, hence the + 1.
      if (x > rect.x() && x + hint.width() > rect.right() + 1) {
        x = rect.x();
        y += lineHeight + _spacing;
        lineHeight = 0;
      }
      if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + _spacing;
      lineHeight = std::max(lineHeight, hint.height());
    }
    // The spacing is added only on a wrap, so none is counted below the last line, and a layout
    // without items has height 0.
    return y + lineHeight - rect.y();
  }

  QList<QLayoutItem*> _items;
  int _spacing;
};

// A horizontal scroller exactly as tall as its content (plus the bar when it shows).
class SidewaysScroll : public QScrollArea {
 public:
  explicit SidewaysScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // Fixed in height, so the layout uses sizeHint() as it is and the page's own scroll area does
    // the vertical scrolling.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
  }
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    const QSize content = widget()->sizeHint();
    // The answer depends on the present width, so the height hint can change with each resize.
    // resizeEvent() therefore asks the layout to read it again.
    const bool bar = content.width() > width();
    return {content.width(), content.height() + (bar ? horizontalScrollBar()->sizeHint().height() : 0)};
  }
  // A minimum width of 0 lets the page get narrower than the table, which then scrolls. The height
  // may not shrink, as there is no vertical bar to reach hidden rows.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    updateGeometry();
  }
};

}  // namespace

// --- CoachFilterDropdown ---

CoachFilterDropdown::CoachFilterDropdown(const QString& label, QList<Option> options, QWidget* parent)
    : QWidget(parent), _label(new QLabel(label, this)), _combo(new CoachComboBox(this)), _options(std::move(options)) {
  setFixedWidth(kStyle.fieldWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.fieldLabelGap);
  _label->setFont(appFont(TextStyle::bodySmall));
  _label->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(_label);
  _combo->setFixedWidth(kStyle.fieldWidth);
  _combo->setAccessibleName(label);
  for (const Option& o : _options) {
    // The list shows the text on one line; the tooltip set next keeps it as given.
    _combo->addItem(oneLine(o.text), o.value);
    _combo->setItemData(_combo->count() - 1, o.text, Qt::ToolTipRole);
  }
  column->addWidget(_combo);
  // activated comes from the user's choice alone, so showValue() does not lead back to chosen and
  // start a loop.
  connect(_combo, &QComboBox::activated, this, [this](int index) { Q_EMIT chosen(_combo->itemData(index)); });
}

QString CoachFilterDropdown::label() const { return _label->text(); }

void CoachFilterDropdown::setLabel(const QString& label) {
  _label->setText(label);
  _combo->setAccessibleName(label);
}

// Keeps _options and the combo box in step, as optionTexts() reads the one and the screen shows
// the other. The option's value stays, so a selection survives a change of language. An index out
// of range is ignored.
void CoachFilterDropdown::setOptionText(int index, const QString& text) {
  if (index < 0 || index >= _options.size()) return;
  _options[index].text = text;
  _combo->setItemText(index, text);
  _combo->setItemData(index, text, Qt::ToolTipRole);
}

// Selects the option with this value without sending the combo box's signals. An invalid variant
// equals that of "all" at index 0, and a value that no option has also ends at index 0.
void CoachFilterDropdown::showValue(const QVariant& value) {
  const QSignalBlocker block(_combo);
  for (int i = 0; i < _options.size(); ++i) {
    if (_options[i].value == value) {
      _combo->setCurrentIndex(i);
      return;
    }
  }
  _combo->setCurrentIndex(0);
}

QVariant CoachFilterDropdown::value() const { return _combo->currentData(); }

QStringList CoachFilterDropdown::optionTexts() const {
  QStringList texts;
  for (const Option& o : _options) texts.append(o.text);
  return texts;
}

// --- CoachFiltersBar ---

CoachFiltersBar::CoachFiltersBar(const CoachShotsModel& model, std::function<void(CoachFilters)> onChange,
                                 QWidget* parent)
    : QWidget(parent), _model(model), _onChange(std::move(onChange)) {
  const AppStrings& s = AppLocale::s();
  auto* flow = new FlowLayout(this, kStyle.flowSpacing);
  setLayout(flow);
  // The invalid variant means "no filter". It stands first in each field, which retranslate() and
  // showValue() rely on when they use index 0.
  const CoachFilterDropdown::Option all{s.all(), QVariant()};

  QList<CoachFilterDropdown::Option> players{all};
  for (qsizetype i = 0; i < model.playerOptions().size(); ++i) {
    // A player option carries its position in playerOptions(), not the player's key. choose()
    // turns the position into the key and showFilters() turns it back, so both need the model's
    // list in the same order as here.
    players.append({model.playerOptions()[i].label, QVariant(qlonglong(i))});
  }
  _player = _filterDropdown(s.player(), players);
  // The lower-case words are the values that end up in the turn filter; the capitals are only
  // shown.
  _turn = _filterDropdown(s.turnLabel(), {all, {QStringLiteral("IN"), QStringLiteral("in")},
                                          {QStringLiteral("OUT"), QStringLiteral("out")}});
  QList<CoachFilterDropdown::Option> difficulties{all};
  for (std::int64_t d : model.difficultyOptions()) difficulties.append({QString::number(d), QVariant(qlonglong(d))});
  _difficulty = _filterDropdown(s.difficulty(), difficulties);
  QList<CoachFilterDropdown::Option> ends{all};
  for (std::int64_t e : model.endOptions()) ends.append({QStringLiteral("E%1").arg(e), QVariant(qlonglong(e))});
  _end = _filterDropdown(s.endLabel(), ends);
  // Without game options this field is not made, which is why retranslate() and showFilters() test
  // it for null.
  if (!model.gameOptions().isEmpty()) {
    QList<CoachFilterDropdown::Option> games{all};
    for (const CoachGameOption& g : model.gameOptions()) games.append({g.label, g.gameId});
    _game = _filterDropdown(s.gameLabel(), games);
  }
}

void CoachFiltersBar::retranslate() {
  const AppStrings& s = AppLocale::s();
  const std::pair<CoachFilterDropdown*, QString> fields[] = {
      {_player, s.player()}, {_turn, s.turnLabel()}, {_difficulty, s.difficulty()},
      {_end, s.endLabel()},  {_game, s.gameLabel()}};
  for (const auto& [field, label] : fields) {
    if (field == nullptr) continue;
    field->setLabel(label);
    field->setOptionText(0, s.all());  // every field's first option is "all"
  }
}

CoachFilterDropdown* CoachFiltersBar::_filterDropdown(const QString& label,
                                                      QList<CoachFilterDropdown::Option> options) {
  // The field goes into layout(), so the constructor has to set the flow layout before it makes
  // the first field.
  auto* field = new CoachFilterDropdown(label, std::move(options), this);
  layout()->addWidget(field);
  connect(field, &CoachFilterDropdown::chosen, this, [this, field](const QVariant& v) { choose(field, v); });
  return field;
}

void CoachFiltersBar::choose(CoachFilterDropdown* field, const QVariant& value) {
  // Starts from the filters last shown, so the other fields keep their values: with a player set,
  // choosing "in" gives that player and that turn. _filters itself is not changed here but in
  // showFilters(), once the owner has taken the choice over.
  CoachFilters next = _filters;
  const bool none = !value.isValid();
  if (field == _player) {
    next.player = none ? std::nullopt
                       : std::optional(_model.playerOptions().at(qsizetype(value.toLongLong())).key);
  } else if (field == _turn) {
    next.turn = none ? std::nullopt : std::optional(value.toString());
  } else if (field == _difficulty) {
    next.difficulty = none ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
  } else if (field == _end) {
    next.end = none ? std::nullopt : std::optional<std::int64_t>(value.toLongLong());
  } else if (field == _game) {
    next.gameId = none ? std::nullopt : std::optional(value.toString());
  }
  if (_onChange) _onChange(next);
}

void CoachFiltersBar::showFilters(const CoachFilters& filters) {
  // Kept as the starting point for the next choose().
  _filters = filters;
  // Stays invalid when no player is set or the key is not among the options, and the field then
  // shows "all".
  QVariant player;
  if (filters.player) {
    for (qsizetype i = 0; i < _model.playerOptions().size(); ++i) {
      if (_model.playerOptions()[i].key == *filters.player) player = QVariant(qlonglong(i));
    }
  }
  _player->showValue(player);
  _turn->showValue(filters.turn ? QVariant(*filters.turn) : QVariant());
  _difficulty->showValue(filters.difficulty ? QVariant(qlonglong(*filters.difficulty)) : QVariant());
  _end->showValue(filters.end ? QVariant(qlonglong(*filters.end)) : QVariant());
  if (_game) _game->showValue(filters.gameId ? QVariant(*filters.gameId) : QVariant());
}

// --- CoachShotTable ---

CoachShotTable::CoachShotTable(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Fills the header and measures it, so the column widths exist before the first setRows().
  retranslate();
}

void CoachShotTable::retranslate() {
  const AppStrings& s = AppLocale::s();
  // Columns and cells are matched by position alone: the name, then one column per entry of
  // kShotCategories in that order, then the total. A new category needs a heading here as well.
  _header = {s.player(), s.shotDraw(), s.shotGuard(), s.shotTap(), s.shotHit(), s.all()};
  measure();
}

void CoachShotTable::setRows(const QList<CoachTableRow>& rows) {
  _cells.clear();
  for (const CoachTableRow& row : rows) {
    QStringList texts{row.label};
    for (ShotCategory c : kShotCategories) texts.append(cellText(std::span(&row.cells[c], 1)));
    // The total is made from all the cells of the row together, not from the texts already written
    // for the single categories.
    texts.append(cellText(row.cells.cells));
    _cells.append(texts);
  }
  measure();
}

void CoachShotTable::measure() {
  // Unrounded advances: the painter elides a text whose fractional width does not fit.
  const QFontMetricsF header(appFont(TextStyle::labelMedium));
  const QFontMetricsF name(appFont(TextStyle::labelLarge));
  const QFontMetricsF body(appFont(TextStyle::bodyMedium));
  _widths.clear();
  for (int c = 0; c < _header.size(); ++c) {
    qreal w = header.horizontalAdvance(_header[c]);
    // Reads each row at every header index, so a row must have at least as many texts as the
    // header.
    for (const QStringList& r : _cells) w = std::max(w, (c == 0 ? name : body).horizontalAdvance(r[c]));
    // A value text 60.5 wide gives 61 + 1 + 2 * 12 = 86. One of 40.2 gives 66 and is raised to the
    // minimum of 72. The player column has no minimum.
    _widths.append(std::max(int(std::ceil(w)) + 1 + 2 * kStyle.cellPadH, c == 0 ? 0 : kStyle.minValueColumn));
  }
  // The first call reports the new size hint to the layout; the second repaints even when the size
  // stays the same.
  updateGeometry();
  update();
}

QSize CoachShotTable::sizeHint() const {
  int width = 0;
  for (int w : _widths) width += w;
  // Three rows give 40 + 3 * 40 = 160 in height; with no rows the header remains.
  return {width, kStyle.headerHeight + kStyle.rowHeight * int(_cells.size())};
}

void CoachShotTable::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The player column takes what the others leave.
  QList<int> widths = _widths;
  int used = 0;
  for (int w : widths) used += w;
  // If the columns need 500 and the widget is 620 wide, the player column gets the other 120, and
  // the figures stay at the right edge. In a narrower widget the columns keep their measured
  // widths.
  if (!widths.isEmpty() && width() > used) widths[0] += width() - used;

  auto drawRow = [&](int y, int height, const QStringList& texts, bool header) {
    int x = 0;
    for (int c = 0; c < texts.size() && c < widths.size(); ++c) {
      const QRect cell(x + kStyle.cellPadH, y, widths[c] - 2 * kStyle.cellPadH, height);
      const bool strong = header || c == 0;
      p.setFont(appFont(header ? TextStyle::labelMedium : strong ? TextStyle::labelLarge : TextStyle::bodyMedium));
      p.setPen(themeColor(this, header ? &ColorRoles::onSurfaceVariant : &ColorRoles::onSurface));
      const Qt::Alignment align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
      p.drawText(cell, int(align), elidedOneLine(p.fontMetrics(), texts[c], cell.width()));
      x += widths[c];
    }
  };
  drawRow(0, kStyle.headerHeight, _header, true);
  p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
  int y = kStyle.headerHeight;
  for (const QStringList& row : _cells) {
    // drawRow() leaves the pen in the text colour, so the line colour is set again for each row.
    p.setPen(QPen(themeColor(this, &ColorRoles::outlineVariant), 1));
    // The half pixel puts the line on the middle of a pixel row. On a whole number, antialiasing
    // would spread it over two rows in a paler tone. Each line lies at the top of its row, so none
    // follows the last one.
    p.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
    drawRow(y, kStyle.rowHeight, row, false);
    y += kStyle.rowHeight;
  }
}

// --- CoachPlayerShotTypeTab ---

CoachPlayerShotTypeTab::CoachPlayerShotTypeTab(const CoachShotsModel& model,
                                               std::function<void(CoachFilters)> onChange, QWidget* parent)
    : QScrollArea(parent), _model(model) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(kStyle.pageMargin, kStyle.pageMargin, kStyle.pageMargin, kStyle.pageMargin);
  auto* content = new QWidget(page);
  content->setMaximumWidth(kStyle.maxContentWidth);
  outer->addWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.sectionGap);

  auto* filterCard = new Surface({.color = &ColorRoles::surfaceContainerLow}, content);
  auto* filterLayout = new QVBoxLayout(filterCard);
  filterLayout->setContentsMargins(kStyle.cardPadding, kStyle.cardPadding, kStyle.cardPadding, kStyle.cardPadding);
  _bar = new CoachFiltersBar(model, std::move(onChange), filterCard);
  filterLayout->addWidget(_bar);
  column->addWidget(filterCard);

  _tableCard = new Surface({.color = &ColorRoles::surfaceContainerLow}, content);
  auto* tableLayout = new QVBoxLayout(_tableCard);
  // No margin at the sides: the cells bring their own padding, and the row lines can run across
  // the whole card.
  tableLayout->setContentsMargins(0, kStyle.cardPadding / 2, 0, kStyle.cardPadding / 2);
  _tableScroll = new SidewaysScroll(_tableCard);
  _table = new CoachShotTable;
  _tableScroll->setWidget(_table);
  // QScrollArea::setWidget() switches this on for its widget, so it has to be switched off after
  // that call.
  _table->setAutoFillBackground(false);  // the card shows through
  tableLayout->addWidget(_tableScroll);
  column->addWidget(_tableCard);

  _empty = new QLabel(AppLocale::s().noShotsFiltered(), content);
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setWordWrap(true);
  _empty->setFont(appFont(TextStyle::bodyLarge));
  _empty->setContentsMargins(0, kStyle.pageMargin * 2, 0, 0);
  column->addWidget(_empty);
  column->addStretch(1);
  setWidget(page);
}

// The rows and the chosen filters stay as they are. New headings can change the column widths, and
// with them the need for a scroll bar, so the scroller's size is asked for again at the end.
void CoachPlayerShotTypeTab::retranslate() {
  _bar->retranslate();
  _table->retranslate();
  _empty->setText(AppLocale::s().noShotsFiltered());
  _tableScroll->updateGeometry();
}

void CoachPlayerShotTypeTab::showFilters(const CoachFilters& filters) {
  _bar->showFilters(filters);
  const auto rows = _model.tableRows(_model.filteredShots(filters));
  _table->setRows(rows);
  // The card and the message take turns, so an empty result does not leave a table with just its
  // header.
  _tableCard->setVisible(!rows.isEmpty());
  _empty->setVisible(rows.isEmpty());
  // The scroller is as tall as the table, so a new number of rows changes its height hint too.
  _tableScroll->updateGeometry();
}

}  // namespace brumora
