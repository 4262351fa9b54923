/*
 * Shows the stored situations as a scrolling grid of cards, each opening or deleting its board
 * through callbacks the page gives it. Data takes one path: _load reads the storage and sorts,
 * then rebuild replaces all cards and chooses between ring, empty text and grid. Deleting asks
 * first and then goes through _load again, so the page shows what the storage holds instead of
 * editing its own list. Each card lends its board to its preview, which paints the stored image or
 * else a vector picture it keeps.
 */
#include "screens/tactics/tactics_saved_screen.h"

#include "l10n/app_locale.h"
#include "screens/tactics/tactics_preview.h"
#include "screens/tactics/tactics_top_bar.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/snack_bar.h"
#include "ui/theme_accents.h"
#include "ui/theme_sheet.h"
#include "ui/typography.h"
#include "widgets/confirm_dialog.h"

#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brumora {

namespace {

constexpr int kPad = 12;
constexpr std::chrono::milliseconds kSavedFailureNotice{6000};

// Sets the three text roles together, so the same helper serves widgets that draw their text with
// different ones.
void setTextColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::ButtonText, color);
  pal.setColor(QPalette::Text, color);
  w->setPalette(pal);
}

// A ring turning while the list is read.
class LoadingRing : public QWidget {
 public:
  explicit LoadingRing(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(tacticsInks().loadingRing, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: this starts at
    // the top and runs three quarters of a circle clockwise. The inset leaves room for the half of
    // the pen that lies outside the arc.
    p.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), 90 * 16, -270 * 16);
  }
};

// The cards in columns (TacticsSavedScreen::columnsFor), each as wide as 0.72 of its height;
// its height follows its width.
class GridBody : public QWidget {
 public:
  using QWidget::QWidget;
  QList<BoardCard*> cards;

  // Must be called after `cards` changes, as only a resize calls it otherwise. At a width of 600
  // there are 3 columns of (600 - 24 - 24) / 3 = 184, and the cells are 184 / 0.72 = 256 high.
  void place() {
    const int columns = TacticsSavedScreen::columnsFor(width());
    const int columnWidth =
        std::max(1, (width() - 2 * kPad - (columns - 1) * TacticsSavedScreen::kGap) / columns);
    const int cellHeight = static_cast<int>(std::lround(columnWidth / TacticsSavedScreen::kCellAspect));
    // kGridTop counts from the top of the page, but this widget starts below the header: 60 - 52
    // leaves 8.
    const int top = TacticsSavedScreen::kGridTop - TacticsSavedScreen::kHeaderHeight;
    for (qsizetype i = 0; i < cards.size(); ++i) {
      const int row = static_cast<int>(i / columns);
      const int column = static_cast<int>(i % columns);
      cards[i]->setGeometry(kPad + column * (columnWidth + TacticsSavedScreen::kGap),
                            top + row * (cellHeight + TacticsSavedScreen::kGap), columnWidth, cellHeight);
    }
    // Rounded up, so a part-filled last row counts: 5 cards in 3 columns make 2 rows, and with
    // cells 256 high 8 + 512 + 12 + 12 = 544 is needed.
    const int rows = static_cast<int>((cards.size() + columns - 1) / columns);
    const int needed = top + rows * cellHeight + std::max(0, rows - 1) * TacticsSavedScreen::kGap + kPad;
    // The scroll area fits this widget to its viewport but not below the minimum height, which is
    // what makes the grid scroll.
    if (minimumHeight() != needed) setMinimumHeight(needed);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
};

}  // namespace

// ---- BoardPreview ---------------------------------------------------------------------------

BoardPreview::BoardPreview(const TacticBoard& board, QWidget* parent) : QWidget(parent), _board(board) {
  // _board is a reference, so the board must outlive the use of this widget; BoardCard passes its
  // own member. As a child, the preview is deleted after the card's members, so a destructor added
  // here must not read _board.
  setAttribute(Qt::WA_TransparentForMouseEvents);  // a press opens the card
}

// Goes through the cache, so the first call for a board may decode the image.
bool BoardPreview::showsImage() const { return !cachedBoardPreview(_board).isNull(); }

void BoardPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Clipped to the card's upper corners.
  const QRectF box = rect();
  const double r = BoardCard::kRadius;
  QPainterPath clip;
  // Runs up the left side, round the two upper corners and down the right. The lower corners stay
  // square, as the footer joins there.
  clip.moveTo(box.bottomLeft());
  clip.lineTo(box.left(), box.top() + r);
  clip.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
  clip.lineTo(box.right() - r, box.top());
  clip.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
  clip.lineTo(box.bottomRight());
  clip.closeSubpath();
  p.setClipPath(clip);

  const QImage image = cachedBoardPreview(_board);
  if (!image.isNull()) {
    p.fillRect(box, sheetColorsFor(Brightness::dark).background);
    QSizeF shown = image.size();
    // Only ever shrinks: an image of 400 x 800 in a box of 200 x 200 becomes 100 x 200, with 50 of
    // the dark ground left on each side, while a smaller image keeps its size.
    if (shown.width() > box.width() || shown.height() > box.height()) shown.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    p.drawImage(target, image);
    return;
  }
  const qreal dpr = devicePixelRatioF();
  // The size is compared in device pixels, so a move to a screen of another scale redraws the
  // picture as a resize does. At 180 x 200 and a ratio of 1.5 the pixmap is 270 x 300.
  if (_vector.size() != size() * dpr) {
    _vector = QPixmap(size() * dpr);
    // Set before the painter opens, so that paintVectorPreview can draw in logical units.
    _vector.setDevicePixelRatio(dpr);
    QPainter vp(&_vector);
    paintVectorPreview(vp, QSizeF(size()), _board);
    ++_vectorPaints;
  }
  p.drawPixmap(0, 0, _vector);
}

// ---- BoardCard -------------------------------------------------------------------------------

BoardCard::BoardCard(TacticBoard board, std::function<void()> onOpen, std::function<void()> onDelete,
                     QWidget* parent)
    : QWidget(parent),
      _board(std::move(board)),
      _onOpen(std::move(onOpen)),
      _preview(new BoardPreview(_board, this)),
      _name(new QLabel(this)),
      _date(new QLabel(this)),
      _bin(new QToolButton(this)) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  QFont nameFont = font();
  nameFont.setPixelSize(14);
  nameFont.setWeight(QFont::DemiBold);
  _name->setFont(nameFont);
  _name->setObjectName(QStringLiteral("situationName"));
  // The name is text the user typed, so anything in it that looks like markup is shown as written.
  _name->setTextFormat(Qt::PlainText);
  // The name label lets the mouse through to the card, so the card holds the whole name's tip.
  setToolTip(plainToolTip(_board.name));
  setTextColor(_name, tacticsInks().text);
  QFont dateFont = font();
  dateFont.setPixelSize(12);
  _date->setFont(dateFont);
  _date->setObjectName(QStringLiteral("situationDate"));
  _date->setText(_board.createdAt.dayMonthYear());
  setTextColor(_date, tacticsInks().dimmedText);
  for (QLabel* l : {_name, _date}) l->setAttribute(Qt::WA_TransparentForMouseEvents);

  _bin->setAutoRaise(true);
  // The card is dark in either theme: the glyph takes the card's dimmed text colour.
  _bin->setIcon(materialIcon(QStringLiteral("delete_outline"), tacticsInks().dimmedText, IconStyle::outlined));
  _bin->setIconSize(QSize(20, 20));
  _bin->setFixedSize(36, 36);
  _bin->setCursor(Qt::PointingHandCursor);
  _bin->setToolTip(AppLocale::s().delete_());
  connect(_bin, &QToolButton::clicked, this, [cb = std::move(onDelete)] {
    if (cb) cb();
  });
}

// Lays out the footer from the right: a card 184 x 256 has its footer at 200 and the bin at 144,
// 210, which leaves 144 - 12 - 2 = 130 for the texts.
void BoardCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int footerTop = height() - kFooterHeight;
  _preview->setGeometry(0, 0, width(), std::max(0, footerTop));
  const int binLeft = width() - 4 - _bin->width();
  _bin->move(binLeft, footerTop + (kFooterHeight - _bin->height()) / 2);
  const int textLeft = 12;
  const int textWidth = std::max(0, binLeft - textLeft - 2);
  const int nameHeight = _name->fontMetrics().height();
  const int dateHeight = _date->fontMetrics().height();
  const int textTop = footerTop + (kFooterHeight - nameHeight - 2 - dateHeight) / 2;
  _name->setGeometry(textLeft, textTop, textWidth, nameHeight);
  // Shortened from the full name each time, not from the label's text, so a card that grows gets
  // its letters back. This is the only place the label gets its text; simplified() turns line
  // breaks into spaces.
  _name->setText(_name->fontMetrics().elidedText(_board.name.simplified(), Qt::ElideRight, textWidth));
  _date->setGeometry(textLeft, textTop + nameHeight + 2, textWidth, dateHeight);
}

void BoardCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(tacticsInks().cardGround);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

// Accepting the press keeps it from passing to the parent and makes this card the one that
// receives the release.
void BoardCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void BoardCard::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the card cancels the press. The callback may close the page that holds this
  // card, so it stays the last thing done here.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onOpen) _onOpen();
}

// ---- TacticsSavedScreen ----------------------------------------------------------------------

int TacticsSavedScreen::columnsFor(int width) {
  // Each column takes its cell and one gap, so one gap is added to the usable width before
  // dividing, rounded up. At 556 this gives 544 / 272 = 2 columns of exactly 260; at 557 a third
  // is needed.
  const int available = width - 2 * kPad + kGap;
  const int pitch = kMaxCellWidth + kGap;
  return std::max(2, (available + pitch - 1) / pitch);
}

TacticsSavedScreen::TacticsSavedScreen(std::function<void(const TacticBoard&)> onOpen, TacticsServices services,
                                       QWidget* parent)
    : QWidget(parent),
      _onOpen(std::move(onOpen)),
      _services(std::move(services)),
      _back(new TacticsBarButton(QStringLiteral("arrow_back_ios_new"), this)),
      _title(new QLabel(this)),
      _busy(new LoadingRing(this)),
      _empty(new QWidget(this)),
      _scroll(new QScrollArea(this)),
      _gridBody(new GridBody) {
  // Qt does not clear the ground under an opaque widget, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The page itself takes the focus when it opens, so back does not look pressed.
  setFocusPolicy(Qt::StrongFocus);
  const AppStrings& s = AppLocale::s();
  _back->setToolTip(s.back());
  connect(_back, &QAbstractButton::clicked, this, [this] {
    // Outside a route there is nothing to close and the click does nothing.
    if (Route* route = Route::of(this)) route->close();
  });
  QFont titleFont = font();
  titleFont.setPixelSize(20);
  titleFont.setBold(true);
  _title->setFont(titleFont);
  _title->setText(s.savedSituations());
  setTextColor(_title, tacticsInks().text);

  auto* column = new QVBoxLayout(_empty);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(12);
  auto* icon = new QLabel(_empty);
  const char32_t glyph = materialGlyph(QStringLiteral("bookmark_border"));
  icon->setFont(materialIconFont(72, IconStyle::outlined));
  icon->setText(QString::fromUcs4(&glyph, 1));
  icon->setAlignment(Qt::AlignCenter);
  setTextColor(icon, tacticsInks().emptyIcon);
  auto* text = new QLabel(s.noSavedSituations(), _empty);
  text->setObjectName(QStringLiteral("emptyText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  QFont textFont = font();
  textFont.setPixelSize(16);
  text->setFont(textFont);
  setTextColor(text, tacticsInks().emptyText);
  column->addWidget(icon);
  column->addWidget(text);
  _empty->hide();

  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(true);
  // Hands over ownership of the grid body, which was made without a parent.
  _scroll->setWidget(_gridBody);
  QPalette ground = _scroll->palette();
  ground.setColor(QPalette::Window, tacticsInks().savedGround);
  ground.setColor(QPalette::Base, tacticsInks().savedGround);
  _scroll->setPalette(ground);
  _scroll->viewport()->setPalette(ground);
  _scroll->viewport()->setAutoFillBackground(true);
  // setWidget switches this fill on, so it is switched off after it to let the viewport's colour
  // show through.
  _gridBody->setAutoFillBackground(false);
  _scroll->hide();

  // Reads the storage once control is back in the event loop; until then isLoading() is true. With
  // the page as context, the call is dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [this] { _load(); });
}

// GridBody is known only in this file, so the member is a plain QWidget pointer; the cast holds
// because the constructor puts nothing else there.
QList<BoardCard*> TacticsSavedScreen::cards() const { return static_cast<GridBody*>(_gridBody)->cards; }

QAbstractButton* TacticsSavedScreen::backButton() const { return _back; }

// The navigator from the services goes before that of the enclosing route; null when there is
// neither.
AppNavigator* TacticsSavedScreen::navigator() const {
  if (_services.navigator) return _services.navigator;
  Route* route = Route::of(this);
  return route ? route->navigator() : nullptr;
}

void TacticsSavedScreen::_load() {
  std::vector<TacticBoard> boards;
  if (_services.storage.loadBoards) {
    try {
      boards = _services.storage.loadBoards();
    } catch (const std::exception& e) {
      // The list stays empty after a failed read, so the page then shows the empty text.
      qWarning().noquote() << "[TacticsSavedScreen] boards not read:" << e.what();
    }
  }
  // Newest first; boards of the same time keep the order the storage gave them.
  std::stable_sort(boards.begin(), boards.end(),
                   [](const TacticBoard& a, const TacticBoard& b) { return a.createdAt > b.createdAt; });
  _boards = std::move(boards);
  _loading = false;
  rebuild();
}

void TacticsSavedScreen::rebuild() {
  auto* body = static_cast<GridBody*>(_gridBody);
  // The cards are deleted at once, not later, so this must not run inside an event handler of one
  // of them. The list is cleared along with them because place() uses every pointer in it.
  qDeleteAll(body->cards);
  body->cards.clear();
  for (const TacticBoard& board : _boards) {
    // Both callbacks hold their own copy of the board, as _boards is replaced on each load.
    auto* card = new BoardCard(
        board, [this, board] { if (_onOpen) _onOpen(board); },
        [this, board] { (void)_delete(board); }, body);
    // A child added to a parent that is already visible stays hidden until shown.
    card->show();
    body->cards.append(card);
  }
  body->place();
  // Exactly one of the three is visible: the ring while loading, then the empty text or the grid.
  _busy->setVisible(_loading);
  _empty->setVisible(!_loading && _boards.empty());
  _scroll->setVisible(!_loading && !_boards.empty());
}

// Takes the board by value: the copy lives in the coroutine while the dialog is open, whatever
// becomes of the card that asked.
QCoro::Task<void> TacticsSavedScreen::_delete(TacticBoard board) {
  AppNavigator* nav = navigator();
  if (nav == nullptr) co_return;
  const AppStrings& s = AppLocale::s();
  QPointer<TacticsSavedScreen> self(this);
  // Built before the await: temporaries inside a co_await expression are not safe with GCC 12.
  ConfirmDialogOptions question{.title = s.deleteSituationTitle(),
                                .message = s.deleteSituationContent(board.name),
                                .confirmLabel = s.delete_()};
  QCoro::Task<bool> asking = showConfirmDialog(*nav, std::move(question));
  const bool confirmed = co_await asking;
  // The page may be gone by the time of the answer, so `self` is tested before any member is used.
  // Nothing waits after this, so one test is enough.
  if (!self || !confirmed) co_return;
  try {
    if (_services.storage.deleteBoard) _services.storage.deleteBoard(board.id);
  } catch (const std::exception& e) {
    const QString reason = QString::fromUtf8(e.what());
    qWarning().noquote() << "[TacticsSavedScreen] delete failed:" << reason;
    if (_services.snackBars)
      _services.snackBars->showSnackBar(
          {.message = AppLocale::s().deleteFailed() + QStringLiteral(": ") + reason,
           .duration = kSavedFailureNotice});
  }
  // Also runs after a failed delete, so a board still in the storage stays in the grid.
  _load();
}

void TacticsSavedScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Room for the back button's focus ring at the window edge and before the title.
  constexpr int kBackLeft = 8;
  constexpr int kTitleGap = 12;
  _back->move(kBackLeft, (kHeaderHeight - TacticsBarButton::kSide) / 2);
  const int titleLeft = kBackLeft + TacticsBarButton::kSide + kTitleGap;
  _title->setGeometry(titleLeft, 0, std::max(0, width() - titleLeft - kPad), kHeaderHeight);
  _scroll->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
  // Twice the header is taken off the height so that the text is centred in the whole page: at a
  // height of 700 it spans 52 to 648, with its middle at 350.
  _empty->setGeometry(kPad, kHeaderHeight, std::max(0, width() - 2 * kPad), std::max(0, height() - 2 * kHeaderHeight));
  _busy->move((width() - _busy->width()) / 2, (height() - _busy->height()) / 2);
}

void TacticsSavedScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), tacticsInks().savedGround);
}

}  // namespace brumora
