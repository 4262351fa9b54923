/*
 * Shows a searchable, filterable list of accounts with two totals, and exports a dataset file on
 * request. The constructor builds the widgets and starts the first load. A load replaces the
 * account index and then refreshes the figures and rows from it, while typing or picking a chip
 * only works on the index already held. The row painter is given the address of that index and a
 * list of positions in it, so the two must change together. Loading and exporting are coroutines
 * that check whether the page still exists after each wait, before they touch its members.
 */
#include "screens/admin/admin_users_list.h"

#include "platform/share_service.h"
#include "screens/admin/admin_page_bar.h"
#include "screens/admin/admin_user_games_sheet.h"
#include "screens/admin/admin_user_rows.h"
#include "services/admin/admin_service.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace brumora {

namespace {

struct ListStyle {
  int readableWidth = 1040;
  int sidePadding = 16;
  int spacing = 12;
  int figureHeight = 76;
  int figureSpacing = 12;
  int chipSpacing = 8;
  int chipHeight = 32;
  int exportSpinner = 20;
  qreal exportSpinnerStroke = 2.5;
  std::chrono::milliseconds snackDuration{4000};
};
constexpr ListStyle kList;

QFont figureFont() {
  QFont font = appFont(TextStyle::headlineSmall);
  font.setBold(true);
  return font;
}

// A figure's value as large as its box allows and never wider: a count of many digits (up to
// "> 9223372036854775807") takes a smaller size rather than widening the page.
class FigureValue : public QLabel {
 public:
  explicit FigureValue(QWidget* parent) : QLabel(QStringLiteral("0"), parent) {
    setTextFormat(Qt::PlainText);
    setFont(figureFont());
    // The height comes from the full-size font, so a figure that shrinks to fit does not change
    // the layout of its box.
    setFixedHeight(QFontMetrics(figureFont()).height());
    // Ignored width and the zero minimum below keep the text from asking the layout for space.
    // Otherwise a long number would widen its box, and fit() would have no limit to shrink
    // against.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, height()}; }

  // Picks the largest size, down to a small one, at which the text fits.
  void fit() {
    // Each call starts again from the full size, so a shorter number or a wider box lets the
    // figure grow back.
    QFont font = figureFont();
    // The last size tried is 12, as the loop stops above kSmallest, and a text still too wide
    // keeps it. The base font must be sized in pixels: pixelSize() is -1 for one sized in points,
    // and the loop would not run.
    for (int px = font.pixelSize(); px > kSmallest; --px) {
      font.setPixelSize(px);
      if (QFontMetrics(font).horizontalAdvance(text()) <= width()) break;
    }
    // A font change can ask for a new layout, and this also runs from resizeEvent(), so an
    // unchanged font is not set again.
    if (font != this->font()) setFont(font);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  static constexpr int kSmallest = 11;
};

// The cast is unchecked, so the label must be one made by addFigure(). The label's width does not
// follow its text, so a new text brings no resize event and has to be fitted here.
void setFigure(QLabel* value, const QString& text) {
  value->setText(text);
  static_cast<FigureValue*>(value)->fit();
}

// One of the two figure boxes: the value large and bold above its label.
QLabel* addFigure(QHBoxLayout* row, const QString& label, ColorRole valueColor, QWidget* parent) {
  auto* box = new Surface(SurfaceStyle{.color = &ColorRoles::surfaceContainer}, parent);
  // Of the 76 pixels, the margins take 16 and the spacing 2, which leaves 58 for the value and its
  // caption.
  box->setFixedHeight(kList.figureHeight);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(2);
  auto* value = new FigureValue(box);
  value->setAlignment(Qt::AlignCenter);
  value->setProperty("textRole", valueColor == &ColorRoles::primary ? QStringLiteral("primary") : QString());
  auto* caption = new QLabel(label, box);
  caption->setFont(appFont(TextStyle::bodySmall));
  caption->setProperty("textRole", QStringLiteral("variant"));
  caption->setAlignment(Qt::AlignCenter);
  column->addWidget(value);
  column->addWidget(caption);
  row->addWidget(box, 1);
  return value;
}

// The chosen chip is tonal with a bold label, the others outlined.
void styleChip(QPushButton* chip, bool chosen) {
  setButtonVariant(chip, chosen ? ButtonVariant::tonal : ButtonVariant::outlined);
  chip->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; border-radius: 8px; padding: 0 12px; "
                                     "font-weight: %2; }")
                          .arg(kList.chipHeight)
                          .arg(chosen ? 700 : 500));
}

}  // namespace

AdminUsersList::AdminUsersList(AdminInspectorDeps deps, std::function<void()> onLogout, QWidget* parent)
    : QWidget(parent), _deps(std::move(deps)), _onLogout(std::move(onLogout)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  keepReadableWidth(this, column, kList.readableWidth, 0);

  auto* bar = new AdminPageBar(QStringLiteral("Инспектор пользователей"), this);
  auto* exportSlot = new QWidget(bar);
  auto* exportStack = new QStackedLayout(exportSlot);
  _export = AdminPageBar::makeAction(QStringLiteral("file_download"), QStringLiteral("Экспорт ML датасета для AI"),
                                     exportSlot);
  _export->setObjectName(QStringLiteral("adminExport"));
  auto* spinnerBox = new QWidget(exportSlot);
  auto* spinnerRow = new QHBoxLayout(spinnerBox);
  spinnerRow->setContentsMargins(0, 0, 0, 0);
  _exportSpinner = new BusyIndicator(kList.exportSpinner, kList.exportSpinnerStroke, spinnerBox);
  spinnerRow->addWidget(_exportSpinner, 0, Qt::AlignCenter);
  // The order of these two calls sets the indices _showExporting() relies on: 0 is the button, 1
  // the spinner.
  exportStack->addWidget(_export);
  exportStack->addWidget(spinnerBox);
  bar->addAction(exportSlot);
  _reload = AdminPageBar::makeAction(QStringLiteral("refresh"), QStringLiteral("Обновить"), bar);
  _reload->setObjectName(QStringLiteral("adminReload"));
  bar->addAction(_reload);
  _logout = AdminPageBar::makeAction(QStringLiteral("logout"), QStringLiteral("Выйти"), bar);
  _logout->setObjectName(QStringLiteral("adminLogout"));
  bar->addAction(_logout);
  column->addWidget(bar);
  // The returned task is dropped on purpose here and in the reload action: a QCoro task starts at
  // once and runs on without its handle.
  connect(_export, &QToolButton::clicked, this, [this] { _exportAiDataset(); });
  connect(_reload, &QToolButton::clicked, this, [this] { _loadUsers(); });
  connect(_logout, &QToolButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a page made without a callback ignores the click.
    if (_onLogout) _onLogout();
  });

  auto* head = new QVBoxLayout;
  head->setContentsMargins(kList.sidePadding, 4, kList.sidePadding, kList.spacing);
  head->setSpacing(kList.spacing);
  auto* figures = new QHBoxLayout;
  figures->setSpacing(kList.figureSpacing);
  _totalValue = addFigure(figures, QStringLiteral("Всего"), &ColorRoles::onSurface, this);
  _totalValue->setObjectName(QStringLiteral("adminTotal"));
  _gamesValue = addFigure(figures, QStringLiteral("Игр в облаке"), &ColorRoles::primary, this);
  _gamesValue->setObjectName(QStringLiteral("adminGames"));
  head->addLayout(figures);

  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("adminSearch"));
  _search->setPlaceholderText(QStringLiteral("Поиск по имени, @username или ID..."));
  _search->addAction(materialIcon(QStringLiteral("search"), &ColorRoles::onSurfaceVariant), QLineEdit::LeadingPosition);
  _search->setClearButtonEnabled(true);
  // This also fires for the clear button, so emptying the field brings back every user the chosen
  // chip allows.
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    _query = text;
    _refilter();
  });
  head->addWidget(_search);

  auto* chipScroll = new QScrollArea(this);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setWidgetResizable(true);
  chipScroll->viewport()->setAutoFillBackground(false);
  auto* chipRow = new QWidget;
  auto* chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(kList.chipSpacing);
  // Chips are appended in the order of kUserFilters but looked up by the numeric value of the
  // filter. The array must therefore list the filters in enum order, starting at 0, or clicks and
  // labels would land on different chips.
  for (UserFilter filter : kUserFilters) {
    auto* chip = new QPushButton(chipRow);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(withEmojiFallback(chip->font()));
    connect(chip, &QPushButton::clicked, this, [this, filter] { _setFilter(filter); });
    chips->addWidget(chip);
    _chips << chip;
  }
  chips->addStretch(1);
  chipScroll->setWidget(chipRow);
  chipScroll->setFixedHeight(kList.chipHeight + 20);
  head->addWidget(chipScroll);
  column->addLayout(head);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* bodyHost = new QWidget(this);
  _body = new QStackedLayout(bodyHost);
  _spinnerPage = new QWidget(bodyHost);
  auto* spinnerColumn = new QVBoxLayout(_spinnerPage);
  spinnerColumn->addWidget(new BusyIndicator(_spinnerPage), 0, Qt::AlignCenter);
  // _users is a member that later loads assign to, so this address stays the same for the life of
  // the page.
  _rowPainter.setUsers(&_users);
  _rows = new PaintedRowList(userListStyle(), bodyHost);
  _rows->setPainter(&_rowPainter);
  // A row number is a position in the filtered list, not in _users. With rows {4, 9}, row 1 opens
  // user 9, while row 2 yields -1, which openUser() ignores.
  connect(_rows, &PaintedRowList::rowActivated, this, [this](int row) { openUser(_rowPainter.rows().value(row, -1)); });
  _empty = new QLabel(QStringLiteral("Пользователи не найдены"), bodyHost);
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setFont(appFont(TextStyle::bodyLarge));
  _empty->setProperty("textRole", QStringLiteral("variant"));
  _body->addWidget(_spinnerPage);
  _body->addWidget(_rows);
  _body->addWidget(_empty);
  column->addWidget(bodyHost, 1);

  // These calls use the widgets without null checks, so they must follow all of the construction
  // above. _loadUsers() runs up to its first wait right here, so the spinner is chosen before the
  // constructor returns.
  _showFigures();
  _showExporting();
  setFocusProxy(_search);
  _loadUsers();
}

AdminUsersList::~AdminUsersList() {
  // The rows are a child widget, deleted after the members: they keep no pointer to their painter.
  _rows->setPainter(nullptr);
}

QWidget* AdminUsersList::shownBody() const { return _body->currentWidget(); }

QCoro::Task<> AdminUsersList::_loadUsers() {
  QPointer self(this);
  // Each load takes a new number, so only the latest may deliver. If load 1 is still waiting when
  // a reload starts load 2, load 1 finds 2 in the member and drops its list, whichever answer
  // comes first.
  const int generation = ++_loadGeneration;
  _loading = true;
  _refilter();
  QList<AdminUser> list;
  QString failure;
  // A failure can arrive through the out parameter or as an exception; both end as text in the
  // same local. After an exception the list is still empty, and the accounts shown before are
  // replaced by none.
  try {
    list = co_await _deps.admin->fetchUsers(&failure);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // The page is tested first, because the generation is a member and must not be read once the
  // page is gone.
  if (!self || generation != _loadGeneration) co_return;
  // From here until _refilter() the painter can still hold positions in the old list, so no wait
  // may be put between these steps.
  _users = AdminUserIndex(std::move(list));
  _rowPainter.setUsers(&_users);
  _rows->reset();
  // This has to be cleared before _refilter(), which otherwise shows the spinner and returns.
  _loading = false;
  _showFigures();
  _refilter();
  // A 401 signs out instead: the inspector shows its card and this page goes.
  if (!failure.isEmpty() && _deps.admin->loggedIn() && _deps.snackBars != nullptr)
    _deps.snackBars->showSnackBar({.message = QStringLiteral("Не удалось загрузить пользователей: ") + failure,
                                   .duration = kList.snackDuration});
}

// The search text is left as it is, so the chip and the query apply together.
void AdminUsersList::_setFilter(UserFilter filter) {
  _filter = filter;
  _showFigures();
  _refilter();
}

// The counts describe the whole index, not the search result. That is why typing calls only
// _refilter(), while a new load or another chip comes through here.
void AdminUsersList::_showFigures() {
  setFigure(_totalValue, QString::number(_users.size()));
  setFigure(_gamesValue, _users.totalGamesText());
  for (UserFilter filter : kUserFilters) {
    QPushButton* chip = _chips[static_cast<int>(filter)];
    chip->setText(filterChipLabel(filter, _users.count(filter)));
    // A checkable button flips its own state when clicked, so a second click on the chosen chip
    // would clear its mark. Setting the state of each chip restores it.
    chip->setChecked(filter == _filter);
    styleChip(chip, filter == _filter);
  }
}

void AdminUsersList::_refilter() {
  // A query typed or a chip picked during a load is only remembered in its member; the _refilter()
  // at the end of the load applies it.
  if (_loading) {
    _body->setCurrentWidget(_spinnerPage);
    return;
  }
  _rowPainter.setRows(_users.filtered(_query, _filter));
  _rows->reset();
  // The cast gives both branches one type, as the label and the row list are unrelated pointer
  // types that ?: cannot combine.
  _body->setCurrentWidget(_rowPainter.rows().isEmpty() ? static_cast<QWidget*>(_empty) : _rows);
}

void AdminUsersList::openUser(int index) {
  if (index < 0 || index >= _users.size()) return;
  // Opening needs a navigator, so on a page that sits outside a route the call does nothing.
  Route* own = Route::of(this);
  if (own == nullptr || own->navigator() == nullptr) return;
  own->navigator()->push(std::make_unique<PageRoute>(new AdminUserGamesSheet(_deps, _users.user(index)),
                                                     QStringLiteral("adminUser")));
}

void AdminUsersList::_showExporting() {
  // This relies on the constructor making the button a child of the widget whose layout is the
  // stack. Moving the button to another parent would make the cast invalid.
  auto* stack = static_cast<QStackedLayout*>(_export->parentWidget()->layout());
  stack->setCurrentIndex(_exporting ? 1 : 0);
  _export->setEnabled(!_exporting);
}

void AdminUsersList::_exportFailed(const QString& reason) {
  // The snack bar host is optional; without one the failure is not shown.
  if (_deps.snackBars != nullptr)
    _deps.snackBars->showSnackBar({.message = QStringLiteral("Ошибка экспорта: ") + reason,
                                   .duration = kList.snackDuration});
}

QCoro::Task<> AdminUsersList::_exportAiDataset() {
  // The button is disabled during a download, but the flag also stops a second call that arrives
  // by another way.
  if (_exporting) co_return;
  QPointer self(this);
  _exporting = true;
  _showExporting();
  // Written beside its final name in the private export folder and renamed over it only when
  // whole; the folder and the file are this user's alone.
  QString path;
  std::unique_ptr<QSaveFile> file;
  QString openFailure;
  // Opening fails in two ways: a call throws, or open() returns false. Both become one text, and
  // the button is restored before leaving, so no request is sent without a file to write to.
  try {
    path = _deps.exportDir() + QLatin1Char('/') + kDatasetFileName;
    file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) openFailure = file->errorString();
  } catch (const std::exception& e) {
    openFailure = QString::fromUtf8(e.what());
  }
  if (!openFailure.isEmpty()) {
    _exporting = false;
    _showExporting();
    _exportFailed(openFailure);
    co_return;
  }
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  AdminExportFailure why = AdminExportFailure::none;
  // The coroutine owns the file and the reason, so both pointers stay valid through the wait even
  // if the page is deleted. Leaving before commit() destroys the QSaveFile, which discards the
  // partial data and leaves an earlier dataset in place.
  const bool downloaded = co_await _deps.admin->exportAiDataset(file.get(), &why);
  // A 401 signed the administrator out: the inspector is back at its card and this page goes.
  if (!self || !_deps.admin->loggedIn()) co_return;
  _exporting = false;
  _showExporting();
  // The file's own error is tested before the result of the download, so a full disk is reported
  // as such and not as an empty database.
  if (file->error() != QFileDevice::NoError) {
    _exportFailed(file->errorString());
    co_return;
  }
  if (why == AdminExportFailure::notText) {
    // Never a file of replacement characters or with its last character dropped.
    file->cancelWriting();
    _exportFailed(QStringLiteral("датасет не читается как текст в своей кодировке, файл не сохранён"));
    co_return;
  }
  if (!downloaded || file->size() == 0) {
    file->cancelWriting();
    if (_deps.snackBars != nullptr)
      _deps.snackBars->showSnackBar({.message = QStringLiteral("В базе пока нет бросков для экспорта"),
                                     .duration = kList.snackDuration});
    co_return;
  }
  // commit() finishes the writing and renames the file, so it can fail even though no error was
  // seen above. Counting and sharing need the file under its final name.
  if (!file->commit()) {
    _exportFailed(file->errorString());
    co_return;
  }
  file.reset();
  QFile written(path);
  written.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!written.open(QIODevice::ReadOnly)) {
    _exportFailed(written.errorString());
    co_return;
  }
  // The share text takes its number from the saved file: three records, each ending in a newline,
  // count as 3.
  const qint64 shots = countNonBlankLines(written);
  // Closed before sharing, so this page does not hold the file open while another program reads
  // it.
  written.close();
  // Either the function or the service it returns may be missing. The committed file stays in the
  // folder in both cases.
  ShareService* share = _deps.share ? _deps.share() : nullptr;
  if (share == nullptr) {
    _exportFailed(QStringLiteral("нет способа поделиться файлом"));
    co_return;
  }
  // Built before the await: a braced temporary in the awaited call is not kept alive by every
  // compiler we build with.
  ShareFileRequest request{.path = path,
                           .mimeType = QStringLiteral("application/x-jsonlines"),
                           .text = QStringLiteral("Tessivo ML Dataset (%1 бросков)").arg(shots)};
  QString failure;
  try {
    co_await share->shareFile(std::move(request));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Sharing can outlast the page. The failure text is a local, but reporting it reads a member.
  if (!self) co_return;
  if (!failure.isEmpty()) _exportFailed(failure);
}

}  // namespace brumora
