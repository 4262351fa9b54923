/*
 * Runs the page on which a team is named, its player rows are edited and the result is handed to
 * the save callback. `_players` holds the row order: adding, removing, reordering and picking a
 * suggestion each build a new list and pass it to `setRows`, which drops the cards left out and
 * lays out the rest. Typing in the name field fills a popup of built-in teams that floats over the
 * form. Saving validates the fields, builds a `Team`, awaits the callback and then closes the
 * route; the screen may be destroyed during that wait, so it is watched through a `QPointer`.
 */
#include "screens/teams/team_builder_screen.h"

#include "l10n/app_locale.h"
#include "screens/teams/player_card.h"
#include "screens/teams/core/team_rules.h"
#include "screens/teams/teams_widgets.h"
#include "tutorial/tutorial_popup_guard.h"
#include "tutorial/tutorial_target.h"
#include "ui/card.h"
#include "ui/route.h"
#include "ui/one_line.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct BuilderStyle {
  int margin = 16;
  int sectionGap = 16;
  int headerGap = 8;
  int rowGap = 8;
  int saveGap = 12;
  int addIcon = 24;
  int hintFontPx = 12;
  int dropIndicatorHeight = 2;
  int suggestionPadding = 12;
  int suggestionGap = 2;
  qreal suggestionRadius = 8;
  int maxContentWidth = 720;
};
constexpr BuilderStyle kStyle;

// Draws one suggestion: the built-in team's name over its players, wrapped to the list's width.
class SuggestionDelegate : public QStyledItemDelegate {
 public:
  // Item data role for the players line; `updateSuggestions` fills it, and both measuring and
  // painting read it.
  static constexpr int kPlayersRole = Qt::UserRole + 1;

  explicit SuggestionDelegate(QListWidget* list) : QStyledItemDelegate(list), _list(list) {}

  // Measures against the list's current viewport width, as the wrapped players line decides the
  // height. A change of width therefore makes earlier results stale, which is why
  // `placeSuggestions` asks the list for a new layout.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int width = _list->viewport()->width();
    return {width, layout(index, width).height};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    // A row that is both selected and hovered gets the stronger selection tint, 0.12 rather than
    // 0.08.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
      painter->fillRect(option.rect, themeColor(option.widget, &ColorRoles::onSurface,
                                                     option.state & QStyle::State_Selected ? 0.12 : 0.08));
    }
    const Layout l = layout(index, option.rect.width());
    painter->setFont(nameFont());
    painter->setPen(themeColor(option.widget, &ColorRoles::onSurface));
    painter->drawText(l.name.translated(option.rect.topLeft()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      elidedOneLine(QFontMetrics(nameFont()), index.data(Qt::DisplayRole).toString(),
                                                          l.name.width()));
    painter->setFont(playersFont());
    painter->setPen(themeColor(option.widget, &ColorRoles::onSurfaceVariant));
    painter->drawText(l.players.translated(option.rect.topLeft()), Qt::AlignLeft | Qt::TextWordWrap,
                      index.data(kPlayersRole).toString());
    painter->restore();
  }

 private:
  struct Layout {
    QRect name;
    QRect players;
    int height;
  };

  static QFont nameFont() { return appFont(TextStyle::bodyLarge); }
  static QFont playersFont() { return appFont(TextStyle::bodySmall); }

  // Shared by `sizeHint` and `paint`, so the measured height fits what is drawn. Rectangles are
  // relative to the item's top left. With a width of 300, a name 20 high and players 16 high, the
  // inner width is 276, the name starts at 9, the players at 31, and the height is 46 + 1 + 9 =
  // 56.
  static Layout layout(const QModelIndex& index, int width) {
    // Keeps the width positive when the list is narrower than its two paddings, as it may be
    // before it is first placed.
    const int inner = std::max(1, width - 2 * kStyle.suggestionPadding);
    const int nameHeight = QFontMetrics(nameFont()).height();
    // The 10000 leaves ample height for wrapping, so the width alone shapes the text.
    const QRect players = QFontMetrics(playersFont())
                              .boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap,
                                            index.data(kPlayersRole).toString());
    const int top = kStyle.suggestionPadding * 3 / 4;
    Layout l;
    l.name = QRect(kStyle.suggestionPadding, top, inner, nameHeight);
    l.players = QRect(kStyle.suggestionPadding, top + nameHeight + kStyle.suggestionGap, inner, players.height());
    l.height = l.players.bottom() + 1 + top;
    return l;
  }

  QListWidget* _list;
};

}  // namespace

// Stacks a title bar, the scrolling form and the Save button, then creates the first rows and
// connects the signals. The form and bottom layouts are kept in members because `resizeEvent`
// changes their margins.
TeamBuilderScreen::TeamBuilderScreen(std::optional<Team> team, OnSave onSave,
                                     QList<PredefinedTeam> predefinedTeams, NameTaken nameTaken, QWidget* parent)
    : QWidget(parent),
      _team(std::move(team)),
      _onSave(std::move(onSave)),
      _nameTaken(std::move(nameTaken)),
      _predefinedTeams(std::move(predefinedTeams)),
      _nameField(new LabeledField),
      _add(nullptr),
      _scroll(new QScrollArea),
      _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows)),
      _dropIndicator(new QFrame(_rows)),
      _saveButton(new QPushButton),
      _progress(new SaveProgress(_saveButton)),
      _suggestions(new Surface({.color = &ColorRoles::surfaceContainer,
                                .radius = kStyle.suggestionRadius,
                                .outline = &ColorRoles::outlineVariant},
                               this)),
      _suggestionList(new QListWidget(_suggestions)) {
  const AppStrings& s = AppLocale::s();
  setAutoFillBackground(true);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* titleBar = new PageTitleBar([this] {
    // Without a route around the screen the back button does nothing.
    if (Route* route = Route::of(this)) route->close();
  });
  titleBar->setTitle(s.teamBuilder());
  titleBar->backButton()->setToolTip(s.back());
  page->addWidget(titleBar);

  // The form scrolls; Save stays at the bottom.
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  _formLayout = column;
  column->setContentsMargins(kStyle.margin, 0, kStyle.margin, 0);
  column->setSpacing(0);

  _nameField->setLabel(s.teamName());
  _nameField->setText(_team ? _team->name : QString());
  _nameField->lineEdit()->setObjectName(QStringLiteral("teamNameEditor"));
  // This filter and the one on the suggestion list let the arrow keys move the focus between the
  // field and the popup; see `eventFilter`.
  _nameField->lineEdit()->installEventFilter(this);
  TutorialTarget::mark(_nameField, TutorialAnchor::teamBuilderName);
  column->addWidget(_nameField);
  column->addSpacing(kStyle.sectionGap);

  auto* header = new QHBoxLayout;
  header->setSpacing(kStyle.headerGap);
  auto* playersLabel = new QLabel(s.players());
  QFont playersFont = appFont(TextStyle::titleSmall);
  playersFont.setWeight(QFont::DemiBold);
  playersLabel->setFont(playersFont);
  auto* hint = new QLabel(s.reorderHint());
  QFont hintFont = appFont(TextStyle::bodySmall);
  hintFont.setPixelSize(kStyle.hintFontPx);
  hint->setFont(hintFont);
  hint->setProperty("textRole", QStringLiteral("variant"));
  hint->setWordWrap(true);
  _add = makeIconButton(QStringLiteral("add"), kStyle.addIcon, form, &ColorRoles::primary);
  _add->setObjectName(QStringLiteral("addPlayer"));
  TutorialTarget::mark(_add, TutorialAnchor::teamBuilderAddAlternate);
  header->addWidget(playersLabel);
  header->addWidget(hint, 1);
  header->addWidget(_add);
  column->addLayout(header);
  column->addSpacing(kStyle.headerGap);

  _rowsLayout->setContentsMargins(0, 0, 0, 0);
  _rowsLayout->setSpacing(kStyle.rowGap);
  // The indicator is a child of `_rows` but not in its layout, so it can lie over the gaps between
  // cards without pushing them apart. `onDragMoved` positions it by hand.
  _dropIndicator->setFixedHeight(kStyle.dropIndicatorHeight);
  _dropIndicator->setAutoFillBackground(true);
  _dropIndicator->setStyleSheet(QStringLiteral("background: palette(highlight); border: none;"));
  _dropIndicator->hide();
  TutorialTarget::mark(_rows, TutorialAnchor::teamBuilderPlayers);
  column->addWidget(_rows);
  column->addStretch(1);

  _scroll->setWidget(form);
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A press on a row's handle or between fields must not move the focus to the scroll area.
  _scroll->setFocusPolicy(Qt::NoFocus);
  page->addWidget(_scroll, 1);

  auto* bottom = new QVBoxLayout;
  _bottomLayout = bottom;
  bottom->setContentsMargins(kStyle.margin, kStyle.saveGap, kStyle.margin, kStyle.margin);
  _saveButton->setText(s.saveTeam());
  _saveButton->setObjectName(QStringLiteral("saveTeam"));
  _saveButton->setCursor(Qt::PointingHandCursor);
  TutorialTarget::mark(_saveButton, TutorialAnchor::teamBuilderSave);
  bottom->addWidget(_saveButton);
  page->addLayout(bottom);
  _progress->hide();

  // The popup is a child of the screen and belongs to no layout, so it covers the form instead of
  // shifting it and is not clipped by the scroll area.
  _suggestions->hide();
  auto* popupLayout = new QVBoxLayout(_suggestions);
  popupLayout->setContentsMargins(0, kStyle.suggestionGap * 2, 0, kStyle.suggestionGap * 2);
  popupLayout->addWidget(_suggestionList);
  _suggestionList->setObjectName(QStringLiteral("teamSuggestions"));
  _suggestionList->setItemDelegate(new SuggestionDelegate(_suggestionList));
  _suggestionList->setMouseTracking(true);
  _suggestionList->setResizeMode(QListView::Adjust);
  _suggestionList->setFrameShape(QFrame::NoFrame);
  _suggestionList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  _suggestionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _suggestionList->installEventFilter(this);
  TutorialPopupGuard::guard(_suggestions);

  QList<PlayerCard*> cards;
  for (team_rules::PlayerRowSeed& seed : team_rules::initialPlayerRows(_team))
    cards.append(makeCard(seed.text, seed.original));
  setRows(std::move(cards));

  connect(_add, &QToolButton::clicked, this, [this] { _addPlayer(); });
  // The returned task is dropped here, so nobody could receive an exception from it;
  // `saveFromButton` logs save errors for that reason.
  connect(_saveButton, &QPushButton::clicked, this, [this] { (void)saveFromButton(); });
  // `textEdited` reports the user's typing and not text set by code, so filling in a chosen team's
  // name does not open the popup again.
  connect(_nameField->lineEdit(), &QLineEdit::textEdited, this, [this] { updateSuggestions(); });
  connect(_nameField->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    hideSuggestions();
    if (!_players.isEmpty()) _players.first()->editor()->setFocus(Qt::TabFocusReason);
  });
  connect(_suggestionList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { chooseSuggestion(_suggestionList->row(item)); });
  connect(_suggestionList, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { chooseSuggestion(_suggestionList->row(item)); });
  connect(qApp, &QApplication::focusChanged, this, &TeamBuilderScreen::onFocusChanged);
  // The name field scrolls with the form while the popup does not, so the popup has to be moved
  // after it.
  connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSuggestions(); });
  updateSaveButton();
}

TeamBuilderScreen::~TeamBuilderScreen() {
  // Before QWidget's destructor, which moves the focus as it hides this screen.
  disconnect(qApp, nullptr, this, nullptr);
}

// Creates a card under `_rows` and connects it, but does not put it in `_players`; the caller must
// pass it on through `setRows`. The handlers look up the card's index when a signal arrives,
// because an index captured here would go wrong after the first reorder.
PlayerCard* TeamBuilderScreen::makeCard(const QString& text, std::optional<Player> original) {
  auto* card = new PlayerCard({text, std::move(original)}, _rows);
  card->setRemoveTooltip(AppLocale::s().delete_());
  connect(card, &PlayerCard::removeRequested, this,
          [this](PlayerCard* c) { _removePlayer(static_cast<int>(_players.indexOf(c))); });
  connect(card, &PlayerCard::moveRequested, this, [this](PlayerCard* c, int delta) {
    const int from = static_cast<int>(_players.indexOf(c));
    const int to = from + delta;
    // Alt+Up on the first row gives -1 and Alt+Down on the last gives the row count; both are
    // ignored.
    if (to < 0 || to >= _players.size()) return;
    // Slots count the rows before the move: one further down is two slots on.
    _onReorder(from, delta > 0 ? from + 2 : to);
  });
  connect(card, &PlayerCard::returnPressed, this, [this](PlayerCard* c) {
    const qsizetype next = _players.indexOf(c) + 1;
    // Return on the last row leaves the focus where it is.
    if (next < _players.size()) _players[next]->editor()->setFocus(Qt::TabFocusReason);
  });
  connect(card, &PlayerCard::dragStarted, this, [](PlayerCard* c, QPoint) { c->setLifted(true); });
  connect(card, &PlayerCard::dragMoved, this, &TeamBuilderScreen::onDragMoved);
  connect(card, &PlayerCard::dragFinished, this, &TeamBuilderScreen::onDragFinished);
  return card;
}

// Takes the complete new row list. Cards found in both lists are reused, so their text survives a
// reorder.
void TeamBuilderScreen::setRows(QList<PlayerCard*> cards) {
  for (PlayerCard* old : std::as_const(_players)) {
    if (!cards.contains(old)) {
      // The call may come from a signal of this very card, such as its remove button's click, so
      // deletion waits for the event loop. Hiding it now takes it off the page at once.
      old->hide();
      old->deleteLater();
    }
  }
  _players = std::move(cards);
  relayoutRows();
}

// Brings layout, labels and tab order in line with `_players`. Emptying the layout deletes its
// items but not the cards, which `_rows` still owns.
void TeamBuilderScreen::relayoutRows() {
  const AppStrings& s = AppLocale::s();
  while (_rowsLayout->count() > 0) delete _rowsLayout->takeAt(0);
  // Rows can be removed just when the team is full, the same point at which the add button is
  // disabled.
  const bool removable = _players.size() >= team_rules::kMaxRows;
  // Chains the tab order from the name field through each editor, and its remove button if shown,
  // to Save. It is rebuilt on each pass because it would otherwise follow the order in which the
  // cards were created.
  QWidget* previous = _nameField->lineEdit();
  for (int i = 0; i < _players.size(); ++i) {
    PlayerCard* card = _players[i];
    card->setPlace(i, team_rules::playerRowLabel(i, s.playerFullName(), s.roleAlternate()), removable);
    // The row is read surname first; the example shows that order.
    card->editor()->setPlaceholderText(s.playerNameExample());
    _rowsLayout->addWidget(card);
    card->show();
    QWidget::setTabOrder(previous, card->editor());
    previous = card->editor();
    if (removable) {
      QWidget::setTabOrder(previous, card->removeButton());
      previous = card->removeButton();
    }
  }
  QWidget::setTabOrder(previous, _saveButton);
  const int rows = static_cast<int>(_players.size());
  _add->setEnabled(rows < team_rules::kMaxRows);
  _add->setToolTip(team_rules::addPlayerTooltip(rows, s.addPlayer(), s.roleAlternate()));
}

QStringList TeamBuilderScreen::rowTexts() const {
  QStringList texts;
  for (const PlayerCard* card : _players) texts.append(card->text());
  return texts;
}

QWidget* TeamBuilderScreen::suggestionsPopup() const { return _suggestions; }

void TeamBuilderScreen::_addPlayer() {
  if (_players.size() >= team_rules::kMaxRows) return;
  PlayerCard* card = makeCard({}, std::nullopt);
  QList<PlayerCard*> cards = _players;
  cards.append(card);
  setRows(std::move(cards));
  // Comes after `setRows`, which places and shows the card.
  card->editor()->setFocus(Qt::OtherFocusReason);
}

void TeamBuilderScreen::_removePlayer(int index) {
  // The index check also covers the -1 that `indexOf` gives for a card no longer in the list. The
  // count check keeps the team from falling below its regular players.
  if (_players.size() <= team_rules::kRegularPlayers || index < 0 || index >= _players.size()) return;
  QList<PlayerCard*> cards = _players;
  cards.removeAt(index);
  setRows(std::move(cards));
}

// `newIndex` is a slot, a gap counted among the rows before the move, while `QList::move` wants
// the final index; `reorderTarget` converts between them. With n rows, slots run from 0 to n, and
// the clamp keeps the result on an existing row.
void TeamBuilderScreen::_onReorder(int oldIndex, int newIndex) {
  if (oldIndex < 0 || oldIndex >= _players.size()) return;
  const int target = std::clamp(team_rules::reorderTarget(oldIndex, newIndex), 0,
                                static_cast<int>(_players.size()) - 1);
  // Dropping a row back in its own place skips the relayout.
  if (target == oldIndex) return;
  QList<PlayerCard*> cards = _players;
  cards.move(oldIndex, target);
  setRows(std::move(cards));
}

// Goes on after the first problem, so every blank row is marked in one pass. The name is compared
// trimmed, in the same form in which `buildTeam` stores it, and the duplicate check is skipped
// when no callback was given.
bool TeamBuilderScreen::validate() {
  const AppStrings& s = AppLocale::s();
  bool valid = true;
  const QString name = _nameField->text().trimmed();
  if (name.isEmpty()) {
    _nameField->setError(s.enterTeamName());
    valid = false;
  } else if (_nameTaken && _nameTaken(name)) {
    _nameField->setError(s.teamNameTaken());
    valid = false;
  }
  for (PlayerCard* card : std::as_const(_players)) {
    if (card->text().trimmed().isEmpty()) {
      card->field()->setError(s.enterPlayerName());
      valid = false;
    }
  }
  return valid;
}

// Expects fields that have passed `validate`. Each row is combined with the seed its card was
// opened with and its position from 1, so the saved order is the one on screen.
Team TeamBuilderScreen::buildTeam() const {
  Team team;
  team.id = team_rules::builtTeamId(_team, team_rules::newTeamUuid);
  team.name = _nameField->text().trimmed();
  for (int i = 0; i < _players.size(); ++i)
    team.players.append(team_rules::playerFromRow(_players[i]->text(), _players[i]->seed(), i + 1));
  return team;
}

// Runs without a pause up to the first await, so the checks, the new `Team` and the disabled
// button are in place before control returns to the event loop. Too few rows, a save already
// running or invalid fields end it quietly, with the route left open.
QCoro::Task<void> TeamBuilderScreen::_save() {
  if (_players.size() < team_rules::kRegularPlayers || _saving) co_return;
  if (!validate()) co_return;
  hideSuggestions();
  Team team = buildTeam();
  QPointer<TeamBuilderScreen> self(this);
  // Set before the callback starts, so a second click during the wait is turned away by the check
  // at the top.
  _saving = true;
  updateSaveButton();
  // The call is made before the await: temporaries inside a co_await expression are not safe
  // with every compiler.
  QCoro::Task<void> saving = _onSave(std::move(team));
  try {
    co_await saving;
  } catch (...) {
    // Makes the button usable again if the screen still exists, then passes the error on to
    // whoever awaits this task.
    if (self) {
      self->_saving = false;
      self->updateSaveButton();
    }
    throw;
  }
  // The screen can be gone after the wait; touching members or looking up the route through `this`
  // would then use freed memory.
  if (!self) co_return;
  if (Route* route = Route::of(this)) route->close();
  _saving = false;
  updateSaveButton();
}

QCoro::Task<void> TeamBuilderScreen::saveFromButton() {
  QCoro::Task<void> save = _save();
  try {
    co_await save;
  } catch (const std::exception& e) {
    // The caller of onSave has already told the user; the page stays for another try.
    qWarning().noquote() << "[TeamBuilderScreen] save failed:" << e.what();
  }
}

// Derives the button's state from `_saving`. During a save the label is blank, leaving room for
// the progress mark in its middle: on a button 400 wide, a mark 20 wide goes to x = 190.
void TeamBuilderScreen::updateSaveButton() {
  _saveButton->setEnabled(!_saving);
  _saveButton->setText(_saving ? QString() : AppLocale::s().saveTeam());
  _progress->setVisible(_saving);
  if (_saving) {
    _progress->move((_saveButton->width() - _progress->width()) / 2,
                    (_saveButton->height() - _progress->height()) / 2);
  }
}

// Refills the popup after each edit. `_shownSuggestions` and the list are filled in the same
// order, so a row number in the list is also an index into `_shownSuggestions`; `chooseSuggestion`
// relies on this.
void TeamBuilderScreen::updateSuggestions() {
  _shownSuggestions = team_rules::suggestTeams(_predefinedTeams, _nameField->text());
  _suggestionList->clear();
  if (_shownSuggestions.isEmpty()) {
    hideSuggestions();
    return;
  }
  for (const PredefinedTeam& team : std::as_const(_shownSuggestions)) {
    // Passing the list as parent also appends the item to it.
    auto* item = new QListWidgetItem(team.name, _suggestionList);
    item->setData(SuggestionDelegate::kPlayersRole, team_rules::suggestionPlayersLine(team));
  }
  placeSuggestions();
  _suggestions->show();
  _suggestions->raise();
}

void TeamBuilderScreen::hideSuggestions() {
  if (_suggestions->isVisible()) _suggestions->hide();
}

void TeamBuilderScreen::placeSuggestions() {
  QLineEdit* edit = _nameField->lineEdit();
  // Maps from the line edit through the scroll area to the screen, whose coordinates the popup
  // uses. If the field's lower edge is at y = 120, the popup starts at 122.
  const QPoint topLeft = edit->mapTo(this, QPoint(0, edit->height()));
  _suggestions->setGeometry(topLeft.x(), topLeft.y() + kStyle.suggestionGap, edit->width(),
                            kSuggestionsHeight);
  // Rows wrap to the list's width: measure them again.
  _suggestionList->doItemsLayout();
}

// Replaces the name and the whole set of rows with the built-in team's; names typed before are
// discarded. The new cards carry no original player.
void TeamBuilderScreen::chooseSuggestion(int index) {
  if (index < 0 || index >= _shownSuggestions.size()) return;
  // A copy, so the steps below do not depend on `_shownSuggestions` staying unchanged.
  const PredefinedTeam chosen = _shownSuggestions[index];
  hideSuggestions();
  _nameField->setText(chosen.name);
  _nameField->lineEdit()->setCursorPosition(static_cast<int>(chosen.name.size()));
  QList<PlayerCard*> cards;
  for (const QString& text : team_rules::rowsFromPredefined(chosen)) cards.append(makeCard(text, std::nullopt));
  setRows(std::move(cards));
  _nameField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// The first back step closes an open popup and returns true to report it as used; with no popup it
// returns false.
bool TeamBuilderScreen::handleBack() {
  if (_suggestions->isVisible()) {
    hideSuggestions();
    return true;
  }
  return false;
}

void TeamBuilderScreen::onFocusChanged(QWidget*, QWidget* now) {
  if (!_suggestions->isVisible()) return;
  // Focus inside the popup has to count as staying, or pressing Down in the name field would close
  // the list it moves into. A null `now`, as when the window loses focus, does close it.
  if (now == _nameField->lineEdit() || (now != nullptr && _suggestions->isAncestorOf(now))) return;
  hideSuggestions();
}

void TeamBuilderScreen::mousePressEvent(QMouseEvent* event) {
  // A press outside any field takes the keyboard focus away.
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
    focused->clearFocus();
  hideSuggestions();
  QWidget::mousePressEvent(event);
}

// At a width of 1000 the side margin is (1000 - 720) / 2 = 140. Up to 752 it stays at the minimum
// of 16, and the form narrows with the window.
void TeamBuilderScreen::resizeEvent(QResizeEvent* event) {
  // On a wide window the form keeps a readable width, centred.
  const int side = std::max(kStyle.margin, (width() - kStyle.maxContentWidth) / 2);
  _formLayout->setContentsMargins(side, 0, side, 0);
  _bottomLayout->setContentsMargins(side, kStyle.saveGap, side, kStyle.margin);
  QWidget::resizeEvent(event);
  if (_suggestions->isVisible()) placeSuggestions();
  updateSaveButton();
}

bool TeamBuilderScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Down steps from the field into the open popup and selects the first row if none is current,
    // so the keyboard has somewhere to start.
    if (watched == _nameField->lineEdit() && key->key() == Qt::Key_Down && _suggestions->isVisible()) {
      _suggestionList->setFocus(Qt::OtherFocusReason);
      if (_suggestionList->currentRow() < 0) _suggestionList->setCurrentRow(0);
      return true;
    }
    // Up on the first row, or with no current row, goes back to the field; further down the list
    // handles the key itself.
    if (watched == _suggestionList && key->key() == Qt::Key_Up && _suggestionList->currentRow() <= 0) {
      _nameField->lineEdit()->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Counts the cards whose centre lies above the pointer, giving 0 to the row count. The dragged
// card counts too, as it keeps its place until release. With three rows 50 high and gaps of 8, the
// centres are at 24, 82 and 140, so y = 90 gives slot 2.
int TeamBuilderScreen::dropSlotAt(QPoint global) const {
  const int y = _rows->mapFromGlobal(global).y();
  int slot = 0;
  for (const PlayerCard* card : _players) {
    if (y > card->geometry().center().y()) ++slot;
  }
  return slot;
}

// Moves just the indicator; the rows stay put until release, so the slots do not shift under the
// pointer.
void TeamBuilderScreen::onDragMoved(PlayerCard*, QPoint global) {
  const int slot = dropSlotAt(global);
  int y = 0;
  if (_players.isEmpty()) {
    y = 0;
  } else if (slot >= _players.size()) {
    y = _players.last()->geometry().bottom() + kStyle.rowGap / 2;
  } else {
    // Aims for the middle of the gap above the slot's row. A row whose top is at 58 gives 54, and
    // the 2 pixel line then fills 53 and 54. Above the first row the value would be negative, so
    // it is held at 0.
    y = _players[slot]->geometry().top() - kStyle.rowGap / 2;
  }
  _dropIndicator->setGeometry(0, std::max(0, y - kStyle.dropIndicatorHeight / 2), _rows->width(),
                              kStyle.dropIndicatorHeight);
  _dropIndicator->show();
  _dropIndicator->raise();
}

void TeamBuilderScreen::onDragFinished(PlayerCard* card, QPoint global) {
  _dropIndicator->hide();
  card->setLifted(false);
  // The slot is worked out from the geometry before the move, as `_onReorder` expects. A release
  // near the starting place leaves the order unchanged.
  _onReorder(static_cast<int>(_players.indexOf(card)), dropSlotAt(global));
}

std::unique_ptr<PageRoute> makeTeamBuilderRoute(TeamBuilderScreen* screen) {
  auto route = std::make_unique<PageRoute>(screen, QStringLiteral("teamBuilder"));
  // The handler is stored in the route and may be called after the screen is gone; it then returns
  // false instead of using a dangling pointer.
  QPointer<TeamBuilderScreen> guard(screen);
  route->setBackHandler([guard] { return guard && guard->handleBack(); });
  return route;
}

}  // namespace brumora
