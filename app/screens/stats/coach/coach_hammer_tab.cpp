/*
 * Turns the end scores of the games in scope into a scrolling column of cards, or a centred
 * message when there is no team to show. rebuild() makes a whole new page each time, so the
 * selector, the message and the cards live no longer than that page. A choice in the selector
 * changes nothing here by itself: it goes out through the selectGame callback, and the page
 * follows when the owner calls rebuild(). The constructor makes no page, so the tab stays blank
 * until the first such call.
 */
#include "screens/stats/coach/coach_hammer_tab.h"

#include "l10n/app_locale.h"
#include "models/end_score.h"
#include "models/game.h"
#include "screens/stats/coach/coach_combo_box.h"
#include "screens/stats/coach/core/coach_shots_model.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct HammerStyle {
  int pageMargin = 16;
  int cardGap = 12;
  int cardPadH = 16;
  int cardPadV = 12;
  int rowGap = 6;
  int headerGap = 10;
  int dotSize = 14;
  int flagSize = 20;
  int dividerHeight = 1;
  int maxContentWidth = 640;
  int selectorLabelGap = 4;
  int selectorTextReserve = 40;
};
constexpr HammerStyle kHammerStyle;

class ColorDot : public QWidget {
 public:
  ColorDot(QColor color, QWidget* parent) : QWidget(parent), _color(color) {
    setFixedSize(kHammerStyle.flagSize, kHammerStyle.flagSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    // The widget has the size of the flag icon, so team names start at the same place with or
    // without a colour. The dot sits in its middle: (20 - 14) / 2 leaves 3 pixels on each side.
    const QRectF dot((width() - kHammerStyle.dotSize) / 2.0, (height() - kHammerStyle.dotSize) / 2.0,
                     kHammerStyle.dotSize, kHammerStyle.dotSize);
    p.drawEllipse(dot);
  }

 private:
  QColor _color;
};

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(kHammerStyle.dividerHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), themeColor(this, &ColorRoles::outlineVariant));
  }
};

QLabel* label(const QString& text, TextStyle style, bool bold, QPalette::ColorRole role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);  // team names, as they stand
  QFont f = appFont(style);
  if (bold) f.setBold(true);
  l->setFont(f);
  l->setForegroundRole(role);
  return l;
}

}  // namespace

// --- CoachHammerCard ---

CoachHammerCard::CoachHammerCard(const HammerAnalyticsResult& result, std::optional<std::uint32_t> color,
                                 QWidget* parent)
    : Surface({.color = &ColorRoles::surfaceContainerLow}, parent), _result(result), _color(color) {
  // The texts are fixed in the language of this moment. A change of language needs new cards,
  // which CoachHammerTab::retranslate() gets by rebuilding.
  const CoachHammerCardRows rows = hammerCardRows(result, AppLocale::s());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kHammerStyle.cardPadH, kHammerStyle.cardPadV, kHammerStyle.cardPadH,
                             kHammerStyle.cardPadV);
  column->setSpacing(kHammerStyle.rowGap);
  column->addWidget(_Header());
  column->addWidget(new Divider(this));
  // _KvRow() also records each pair in _rows, so the order of these two loops is the order that
  // rows() reports.
  for (const CoachKv& kv : rows.hammer) column->addWidget(_KvRow(kv));
  column->addWidget(new Divider(this));
  for (const CoachKv& kv : rows.steal) column->addWidget(_KvRow(kv));
}

QWidget* CoachHammerCard::_Header() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, kHammerStyle.rowGap);
  row->setSpacing(kHammerStyle.headerGap);
  if (_color) {
    // fromRgba() takes the top byte as alpha: 0xFFFF0000 is solid red, while 0x00FF0000 would
    // paint nothing.
    row->addWidget(new ColorDot(QColor::fromRgba(*_color), header));
  } else {
    auto* flag = new QLabel(header);
    flag->setObjectName(QStringLiteral("flag"));
    flag->setPixmap(materialIcon(QStringLiteral("outlined_flag"), &ColorRoles::primary)
                        .pixmap(kHammerStyle.flagSize, kHammerStyle.flagSize));
    row->addWidget(flag);
  }
  // A team's name of any length: one line, cut with an ellipsis.
  auto* name = new OneLineLabel(_result.teamName, header);
  QFont nameFont = appFont(TextStyle::titleMedium);
  nameFont.setBold(true);
  name->setFont(nameFont);
  name->setForegroundRole(QPalette::WindowText);
  // With its width hint ignored, a long name cannot widen the card. The stretch of 1 below gives
  // it what the icon and the count of ends leave over.
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setObjectName(QStringLiteral("teamName"));
  row->addWidget(name, 1);
  auto* ends = label(AppLocale::s().endsWithCount(_result.totalEnds),
                     TextStyle::bodySmall, false, QPalette::PlaceholderText, header);
  ends->setObjectName(QStringLiteral("ends"));
  row->addWidget(ends);
  return header;
}

QWidget* CoachHammerCard::_KvRow(const CoachKv& kv) {
  _rows.append(kv);
  auto* w = new QWidget(this);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  auto* key = label(kv.label, TextStyle::bodyMedium, false, QPalette::PlaceholderText, w);
  // A long label wraps within its share of the row, while the value, with stretch 0, keeps its own
  // width.
  key->setWordWrap(true);
  row->addWidget(key, 1);
  row->addWidget(label(kv.value, TextStyle::bodyMedium, true, QPalette::WindowText, w), 0, Qt::AlignRight);
  return w;
}

// --- CoachHammerTab ---

CoachHammerTab::CoachHammerTab(Inputs inputs, QWidget* parent) : QScrollArea(parent), _inputs(std::move(inputs)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CoachHammerTab::rebuild(const std::optional<QString>& selectedGameId) {
  // These point into the old page, so they are reset before it goes; otherwise the accessors would
  // hand out widgets about to be deleted.
  _selector = nullptr;
  _empty = nullptr;
  _cards.clear();
  auto* page = new QWidget;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(kHammerStyle.pageMargin, kHammerStyle.pageMargin, kHammerStyle.pageMargin,
                            kHammerStyle.pageMargin);

  // Only the cards are limited to the selected game. The selector below lists all of
  // _inputs.games, so another game can be picked from there.
  const std::vector<Game> scope = scopedGames(_inputs.games, selectedGameId);
  const auto data = hammerCards(scope, _inputs.endScores, _inputs.coachTeamName, _inputs.blankTransfersHammer,
                                _inputs.trackedTeamOnly);
  if (data.empty()) {
    _empty = new QLabel(AppLocale::s().noTeamData(), page);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _empty->setFont(appFont(TextStyle::bodyLarge));
    outer->addWidget(_empty);
  } else {
    auto* content = new QWidget(page);
    content->setMaximumWidth(kHammerStyle.maxContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kHammerStyle.cardGap);
    // With one game, "all" and that game would be the same choice.
    if (_inputs.games.size() >= 2) column->addWidget(_GameSelector(content, selectedGameId));
    for (const CoachHammerCardData& card : data) {
      _cards.append(new CoachHammerCard(card.result, card.color, content));
      column->addWidget(_cards.last());
    }
    column->addStretch(1);
    outer->addWidget(content);
  }
  // The old page may hold the selector whose signal led here: it goes once that has returned.
  if (QWidget* old = takeWidget()) old->deleteLater();
  // setWidget() deletes at once a page that is still in place, so the old one has to be taken out
  // before this line.
  setWidget(page);
}

void CoachHammerTab::retranslate(const std::optional<QString>& selectedGameId) {
  // Read before the rebuild, because the new page starts at the top. When it is put back, the
  // scroll bar limits it to its range, so a shorter page ends up at its bottom.
  const int scrolled = verticalScrollBar()->value();
  rebuild(selectedGameId);
  // The new page's height is known once its layout has run.
  QTimer::singleShot(0, this, [this, scrolled] { verticalScrollBar()->setValue(scrolled); });
}

QWidget* CoachHammerTab::_GameSelector(QWidget* parent, const std::optional<QString>& selectedGameId) {
  auto* field = new QWidget(parent);
  auto* column = new QVBoxLayout(field);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kHammerStyle.selectorLabelGap);
  column->addWidget(label(AppLocale::s().gameLabel(), TextStyle::bodySmall, false, QPalette::PlaceholderText, field));
  _selector = new CoachComboBox(field);
  _selector->setObjectName(QStringLiteral("coach-hammer-game"));
  _selector->setAccessibleName(AppLocale::s().gameLabel());
  _selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With the size policy above, the width hint comes from 8 characters and not from the longest
  // game label.
  _selector->setMinimumContentsLength(8);
  // "All" carries an invalid variant, which the handler below turns into no game id.
  _selector->addItem(AppLocale::s().all(), QVariant());
  for (const Game& g : _inputs.games) {
    _selector->addItem(oneLine(gameVersusLabel(g)), g.id);
    _selector->setItemData(_selector->count() - 1, gameVersusLabel(g), Qt::ToolTipRole);
  }
  // findData() gives -1 for an id that is not in the list, and the next line then shows "all" at
  // index 0.
  const int current = selectedGameId ? _selector->findData(*selectedGameId) : 0;
  _selector->setCurrentIndex(current < 0 ? 0 : current);
  // activated is sent for a choice by the user and not for setCurrentIndex(), so building the
  // selector does not call selectGame and start another rebuild.
  connect(_selector, &QComboBox::activated, this, [this](int index) {
    const QVariant id = _selector->itemData(index);
    if (_inputs.selectGame) _inputs.selectGame(id.isValid() ? std::optional(id.toString()) : std::nullopt);
  });
  column->addWidget(_selector);
  return field;
}

}  // namespace brumora
