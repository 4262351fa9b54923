/*
 * Tests the list of saved tactic boards and the small pictures on its cards. The screen tests fill
 * a store, push the screen on a window and check order, layout, opening, deletion and the message
 * after a failed delete. The picture tests work below the screen: they feed the decoder good and
 * damaged base64 PNGs, count decodes and repaints, and compare single pixels of the drawing made
 * from a board's stones and strokes. The last group saves screenshots beside the test program and
 * checks which cards show a decoded picture.
 */
#include "l10n/app_locale.h"
#include "screens/game/widgets/game_bars_test_support.h"
#include "screens/tactics/tactics_preview.h"
#include "screens/tactics/tactics_saved_screen.h"
#include "tactics_env.h"
#include "tactics_test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

namespace brumora {
namespace {

using tactics_test::settle;
using tactics_test::TacticsEnv;

// The name is read as UTF-8 because some tests pass Cyrillic text. Fields not named here keep
// their defaults, so a test adds the preview, stones or strokes it needs afterwards.
TacticBoard boardOf(const char* id, const char* name, DateTime createdAt) {
  return {.id = QString::fromLatin1(id), .name = QString::fromUtf8(name), .createdAt = createdAt};
}

// QImage writes the PNG through the buffer straight into bytes, which is then turned into the text
// form that a board's preview holds.
QString pngBase64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

QImage filled(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Tests add their boards first, then call open() and work on the cards. The screen's callback
// writes to opened, so a test can see which boards were opened and in what order.
class TacticsSavedScreenTest : public ::testing::Test {
 protected:
  // The services are taken from env here, so a storage function that a test replaces has to be
  // replaced before this call.
  TacticsSavedScreen* open() {
    screen = new TacticsSavedScreen([this](const TacticBoard& b) { opened.append(b.id); }, env.services());
    (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("saved")));
    settle();
    return screen;
  }
  // Names come from the boards behind the cards, not from the labels, so a name cut on screen is
  // still returned whole.
  QStringList shownNames() const {
    QStringList out;
    for (BoardCard* c : screen->cards()) out.append(c->board().name);
    return out;
  }

  // At this width the grid has two columns, which the layout test below relies on.
  TacticsEnv env{QSize(420, 760)};
  // Null until open() runs. It is a plain pointer to the widget given to the route, so it must not
  // be followed once the route is popped.
  TacticsSavedScreen* screen = nullptr;
  QStringList opened;
};

TEST_F(TacticsSavedScreenTest, ListsNewestFirstInTwoColumnsWithTheDate) {
  // The boards go in as Old, Newest, Middle, so neither the order of adding nor its reverse would
  // pass for newest first.
  env.store->tacticBoards().add(boardOf("1", "Old", DateTime::local(2025, 12, 1, 9)));
  env.store->tacticBoards().add(boardOf("2", "Newest", DateTime::local(2026, 3, 5, 18, 45)));
  env.store->tacticBoards().add(boardOf("3", "Middle", DateTime::local(2026, 1, 10)));
  open();
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(shownNames(), (QStringList{"Newest", "Middle", "Old"}));
  const QList<BoardCard*> cards = screen->cards();
  EXPECT_EQ(cards[0]->dateLabel()->text(), "05.03.2026");
  EXPECT_EQ(cards[0]->nameLabel()->text(), "Newest");
  // Two columns 12 px apart, each cell 0.72 as wide as high, the first row 60 px below the top.
  const QRect a = cards[0]->geometry();
  const QRect b = cards[1]->geometry();
  const QRect c = cards[2]->geometry();
  // QRect::right() is the last column inside, hence the extra 1: a card covering columns 0 to 99
  // and a neighbour starting at 112 give 112 - 99 - 1 = 12.
  EXPECT_EQ(b.left() - a.right() - 1, 12);
  EXPECT_EQ(a.top(), b.top());
  // The third card opens the second row, so it lies under the first card: same left edge, 12 px
  // further down.
  EXPECT_EQ(c.top() - a.bottom() - 1, 12);
  EXPECT_EQ(c.left(), a.left());
  EXPECT_NEAR(double(a.width()) / a.height(), 0.72, 0.01);
  EXPECT_EQ(cards[0]->mapTo(screen, QPoint(0, 0)).y(), 60);
  EXPECT_FALSE(screen->emptyView()->isVisible());
}

struct GridWidthCase {
  const char* name;
  QSize window;
  int columns;
};

// GoogleTest finds this function through the argument's namespace and prints the case's name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const GridWidthCase& c, std::ostream* os) { *os << c.name; }

class TacticsSavedGridWidth : public ::testing::TestWithParam<GridWidthCase> {};

// A wide window gets more columns, so a whole card, its name, date and bin included, fits in it.
TEST_P(TacticsSavedGridWidth, AWholeCardFitsTheWindow) {
  const GridWidthCase c = GetParam();
  TacticsEnv env(c.window);
  // Eight boards are more than the six columns of the widest case, so the first row is full in
  // each window. The temporary QByteArray lives until the whole statement ends, by which time
  // boardOf() has made its own QString.
  for (int i = 0; i < 8; ++i)
    env.store->tacticBoards().add(boardOf(QByteArray::number(i).constData(), "Guard", DateTime::local(2026, 3, 1 + i)));
  auto* screen = new TacticsSavedScreen([](const TacticBoard&) {}, env.services());
  (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("saved")));
  settle();
  const QList<BoardCard*> cards = screen->cards();
  ASSERT_EQ(cards.size(), 8);
  // The columns follow from the width of the scroll area's viewport, not of the window, so the
  // expected count is checked against that width.
  EXPECT_EQ(TacticsSavedScreen::columnsFor(screen->grid()->viewport()->width()), c.columns);
  // Cards that share the first card's y make up the first row, so the count is taken from the real
  // layout and not only from columnsFor().
  int inFirstRow = 0;
  for (BoardCard* card : cards) inFirstRow += card->y() == cards[0]->y() ? 1 : 0;
  EXPECT_EQ(inFirstRow, std::min(8, c.columns));
  const QRect card = QRect(cards[0]->mapTo(&env.root, QPoint()), cards[0]->size());
  EXPECT_NEAR(double(card.width()) / card.height(), 0.72, 0.01);
  EXPECT_LE(card.width(), TacticsSavedScreen::kMaxCellWidth);
  // The 420 px window is left out of the foot and bin checks. For the others, bottom() is the last
  // row inside the card, so in a window 800 px high it may be at most 799.
  if (c.window.width() > 420) {
    EXPECT_LE(card.bottom(), env.root.height() - 1) << "the card's foot is in the window";
    const QRect bin(cards[0]->deleteButton()->mapTo(&env.root, QPoint()), cards[0]->deleteButton()->size());
    EXPECT_TRUE(env.root.rect().contains(bin));
  }
}

// The case name becomes the test's suffix, so it may hold only letters, digits and underscores and
// must not occur twice.
INSTANTIATE_TEST_SUITE_P(Widths, TacticsSavedGridWidth,
                         ::testing::Values(GridWidthCase{"narrow420", {420, 760}, 2},
                                           GridWidthCase{"medium900", {900, 800}, 4},
                                           GridWidthCase{"wide1600", {1600, 1000}, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TacticsSavedScreenTest, EmptyListShowsTheEmptyView) {
  open();
  EXPECT_TRUE(screen->cards().isEmpty());
  EXPECT_TRUE(screen->emptyView()->isVisible());
  EXPECT_EQ(screen->emptyView()->findChild<QLabel*>(QStringLiteral("emptyText"))->text(),
            AppLocale::s().noSavedSituations());
}

TEST_F(TacticsSavedScreenTest, APressOnACardOpensItAndBackCloses) {
  env.store->tacticBoards().add(boardOf("9", "Open me", DateTime::local(2026, 2, 2)));
  open();
  // The click goes near the top left corner, since mouseClick would otherwise aim at the card's
  // centre. opened is checked without settling, so the callback has to run within the click
  // itself.
  QTest::mouseClick(screen->cards()[0], Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(opened, QStringList{"9"});
  env.press(screen->backButton());
  // Only the pointer is compared here; the screen may already be gone after Back.
  EXPECT_NE(env.top(), screen);
}

TEST_F(TacticsSavedScreenTest, DeleteAsksThenRemovesTheCardAfterTheReload) {
  env.store->tacticBoards().add(boardOf("1", "Keep", DateTime::local(2026, 1, 1)));
  env.store->tacticBoards().add(boardOf("2", "Gone", DateTime::local(2026, 2, 1)));
  open();
  // The newest board comes first, so card 0 is "Gone" with id 2, and "Keep" must survive.
  env.press(screen->cards()[0]->deleteButton());
  ASSERT_NE(env.popup(), nullptr);
  EXPECT_TRUE(env.popup()->view()->findChildren<QLabel*>().size() >= 2);
  env.press(env.popupButton(AppLocale::s().cancel()));
  EXPECT_EQ(shownNames(), (QStringList{"Gone", "Keep"})) << "cancelled";
  EXPECT_TRUE(opened.isEmpty()) << "the bin does not open the card";

  // The cards are fetched again for the second try instead of being kept from before the cancelled
  // question.
  env.press(screen->cards()[0]->deleteButton());
  env.press(env.popupButton(AppLocale::s().delete_()));
  EXPECT_EQ(shownNames(), QStringList{"Keep"});
  // The store is asked as well as the screen, since a card could vanish while its board stays
  // saved. The id must also be among the tombstones, the store's record of deleted boards.
  EXPECT_EQ(env.store->tacticBoards().load().size(), 1u);
  EXPECT_TRUE(env.store->deletions().getTombstoneDeletedTacticIds().contains("2"));
  EXPECT_EQ(env.snack(), QString()) << "no message follows";
}

TEST_F(TacticsSavedScreenTest, AFailedDeleteIsShownAndTheListReadAgain) {
  env.store->tacticBoards().add(boardOf("1", "Stays", DateTime::local(2026, 1, 1)));
  // Set before open(), which passes the storage on to the screen. The exception's text has to
  // reach the user after the translated message and a colon. The replacement deletes nothing, so
  // the list read again still holds the board.
  env.storage.deleteBoard = [](const QString&) { throw std::runtime_error("read-only folder"); };
  open();
  env.press(screen->cards()[0]->deleteButton());
  env.press(env.popupButton(AppLocale::s().delete_()));
  EXPECT_EQ(env.snack(), AppLocale::s().deleteFailed() + QStringLiteral(": read-only folder"));
  EXPECT_EQ(shownNames(), QStringList{"Stays"});
}

// In a window 420 px wide with two columns 12 px apart a card is at most (420 - 12) / 2 = 204 px
// wide, far too narrow for this name.
TEST_F(TacticsSavedScreenTest, ALongNameIsCutToOneLine) {
  const char* longName = "A very long situation name that goes on and on past the edge of any card";
  env.store->tacticBoards().add(boardOf("1", longName, DateTime::local(2026, 1, 1)));
  open();
  QLabel* name = screen->cards()[0]->nameLabel();
  // The label's own text must end in the ellipsis, so the name is really shortened and not just
  // clipped by the label's edge. The next two checks make sure that the shortened text fits and
  // that the label is one line high.
  EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
  EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
  EXPECT_EQ(name->height(), name->fontMetrics().height());
}

// ---- Pictures ------------------------------------------------------------------------------

struct PreviewCase {
  const char* name;
  // A function, so that the picture is built when its case runs and not when the suite is
  // registered. The text of over 16 MiB therefore exists only while it is needed.
  std::function<QString()> text;
  bool shown;
};

class BoardPreviewDecodeTest : public ::testing::TestWithParam<PreviewCase> {};

// A PNG whose header claims `side` pixels a side.
QString pngClaiming(int side) {
  QByteArray bytes = QByteArray::fromBase64(pngBase64(filled({4, 4}, Qt::red)).toLatin1());
  qToBigEndian<quint32>(static_cast<quint32>(side), bytes.data() + 16);
  qToBigEndian<quint32>(static_cast<quint32>(side), bytes.data() + 20);
  return QString::fromLatin1(bytes.toBase64());
}

// A picture whose chunk before IDAT (`beforeData`) or before IEND claims 2 GiB it does not hold.
QString pngWithLongChunk(bool beforeData) {
  QByteArray bytes = QByteArray::fromBase64(pngBase64(filled({16, 16}, Qt::red)).toLatin1());
  // Eight bytes for the length and type, then seven for "Comment": 15 in all, with no further
  // data. The length is 2^31 - 1, the largest that PNG allows, so a reader that follows it runs
  // far past the end of the picture.
  QByteArray chunk(8, '\0');
  qToBigEndian<quint32>(0x80000000U - 1, chunk.data());
  chunk.replace(4, 4, "zTXt");
  chunk += "Comment";
  // indexOf() finds the chunk's type, which comes after its 4-byte length. Going back 4 puts the
  // new chunk on the boundary between two chunks instead of splitting one.
  bytes.insert(bytes.indexOf(beforeData ? "IDAT" : "IEND") - 4, chunk);
  return QString::fromLatin1(bytes.toBase64());
}

TEST_P(BoardPreviewDecodeTest, OnlyTrustedPicturesAreShown) {
  const PreviewCase c = GetParam();
  // The case name serves as the board's id, so cases do not share an id, which matters because
  // decoded pictures are cached per board.
  TacticBoard board = boardOf(c.name, "x", DateTime::local(2026, 1, 1));
  board.preview = c.text();
  // The decoder and the widget must agree: text that does not decode may not leave the widget
  // claiming to show an image.
  EXPECT_EQ(decodeBoardPreview(*board.preview).has_value(), c.shown);
  EXPECT_EQ(BoardPreview(board).showsImage(), c.shown);
}

// QByteArray::fromBase64 skips foreign characters by default, so the late "*" checks that decoding
// is strict. The header case asks for 10000 × 10000 pixels, about 400 MB at 4 bytes each, from a
// tiny text. Truncated keeps 60 characters, or 45 bytes: the signature and header chunk take 33,
// so the size can be read but the pixels are missing. The last case is 4 characters over 16 MiB,
// still a multiple of four, so its length is valid base64.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoardPreviewDecodeTest,
    ::testing::Values(
        PreviewCase{"Valid", [] { return pngBase64(filled({64, 36}, Qt::blue)); }, true},
        PreviewCase{"BadBase64", [] { return QStringLiteral("iVBORw0K!!!!GgoAAAANSUhEUgAA"); }, false},
        PreviewCase{"BadCharacterLate", [] { return pngBase64(filled({8, 8}, Qt::blue)).insert(40, u'*'); }, false},
        PreviewCase{"HeaderOf10000Px", [] { return pngClaiming(10000); }, false},
        PreviewCase{"NotAPng", [] { return QString::fromLatin1(QByteArray("GIF89a not really").toBase64()); }, false},
        PreviewCase{"Truncated", [] { return pngBase64(filled({64, 64}, Qt::blue)).left(60); }, false},
        PreviewCase{"ChunkLongerThanThePictureBeforeItsData", [] { return pngWithLongChunk(true); }, false},
        PreviewCase{"ChunkLongerThanThePictureAtItsEnd", [] { return pngWithLongChunk(false); }, false},
        PreviewCase{"Empty", [] { return QString(); }, false},
        PreviewCase{"Over16MiB", [] { return QString(16 * 1024 * 1024 + 4, u'A'); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Compressed texts and a colour profile in a picture from elsewhere: a few kilobytes of them can
// inflate to gigabytes. The picture is shown as drawn, and none of them is read.
TEST(BoardPreviewChunksTest, ThePicturesCompressedTextsAndColourProfileAreNotRead) {
  QImage drawn = filled({16, 16}, Qt::blue);
  drawn.setText(QStringLiteral("Comment"), QString(100000, u'x'));
  // The Cyrillic word does not fit Latin-1, so this text has to be written as iTXt, while the
  // plain one above can go into zTXt.
  drawn.setText(QStringLiteral("Title"), QStringLiteral("Тактика ") + QString(1000, u'y'));
  drawn.setColorSpace(QColorSpace::AdobeRgb);
  const QString text = pngBase64(drawn);
  const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  // Checks the input first: if the PNG writer had left out one of these chunks, the checks below
  // would prove nothing about it.
  for (const char* type : {"zTXt", "iTXt", "iCCP"}) ASSERT_TRUE(bytes.contains(type)) << type;

  const std::optional<QImage> shown = decodeBoardPreview(text);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->size(), QSize(16, 16));
  // The exact blue shows that the pixels are taken as stored, with no conversion from the Adobe
  // RGB profile.
  EXPECT_EQ(shown->pixel(8, 8), QColor(Qt::blue).rgb());
  EXPECT_TRUE(shown->textKeys().isEmpty());
  EXPECT_FALSE(shown->colorSpace().isValid());
}

TEST(BoardPreviewCacheTest, DecodesOncePerBoardAndAgainWhenThePictureChanges) {
  clearBoardPreviewCache();
  TacticBoard board = boardOf("cache-1", "x", DateTime::local(2026, 1, 1));
  board.preview = pngBase64(filled({1920, 1080}, Qt::darkGreen));
  // The counter is not reset by this test, so only the difference from this starting value is
  // compared.
  const int before = boardPreviewDecodeCount();
  const QImage first = cachedBoardPreview(board);
  // The longer side is brought down to 800: 1920 × 1080 becomes 800 × 450. The 100 × 50 picture
  // further down is smaller than that and keeps its size.
  EXPECT_EQ(first.size(), QSize(800, 450)) << "kept scaled down";
  (void)cachedBoardPreview(board);
  EXPECT_EQ(boardPreviewDecodeCount(), before + 1);
  // The id stays the same and only the picture changes, so a cache that looked at the id alone
  // would wrongly return the green one.
  board.preview = pngBase64(filled({100, 50}, Qt::darkRed));
  EXPECT_EQ(cachedBoardPreview(board).size(), QSize(100, 50));
  EXPECT_EQ(boardPreviewDecodeCount(), before + 2);
}

// The vector picture over a w × h image.
QImage vectorPicture(const TacticBoard& board, QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  // Starting from transparent means that a spot the painter misses cannot match the opaque colours
  // the tests expect.
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintVectorPreview(p, QSizeF(size), board);
  return image;
}

TEST(VectorPreviewTest, PaintsGroundHouseHogLineAndStonesAtTheirFractions) {
  TacticBoard board = boardOf("v", "x", DateTime::local(2026, 1, 1));
  // On the 400 × 560 image the stones' centres fall at (0.25 × 400, 0.7 × 560) = (100, 392) and at
  // (300, 392), the pixels read below.
  board.stones = {{.x = 0.25, .y = 0.7, .color = "red"}, {.x = 0.75, .y = 0.7, .color = "blue"}};
  const QImage img = vectorPicture(board, {400, 560});
  EXPECT_EQ(img.pixelColor(5, 100), QColor(0xFF060D14)) << "ground";
  EXPECT_EQ(img.pixelColor(5, 20), QColor(0xFF080F18)) << "top band";
  // 61.6 + 141.6 + 11.2 = 214.4, cut to 214. The rings are then probed at the centre, 40 px above
  // it and 130 px to its right.
  const int houseY = static_cast<int>(0.11 * 560 + 0.354 * 400 + 0.02 * 560);
  EXPECT_EQ(img.pixelColor(200, houseY), QColor(0xFF0E2840)) << "button";
  EXPECT_EQ(img.pixelColor(200, houseY - 40), QColor(0xFFAA2838)) << "four-foot";
  EXPECT_EQ(img.pixelColor(200 + 130, houseY), QColor(0xFF1848A8)) << "twelve-foot";
  // 0.86 × 560 = 481.6, cut to row 481. Column 5 is near the edge, well away from the stones.
  EXPECT_EQ(img.pixelColor(5, static_cast<int>(0.86 * 560)), QColor(0xFFC03848)) << "hog line";
  EXPECT_EQ(img.pixelColor(100, 392), QColor(0xFFE1535E)) << "red stone";
  EXPECT_EQ(img.pixelColor(300, 392), QColor(0xFFF2CB49)) << "any other colour word is yellow";
}

TEST(VectorPreviewTest, APenDotIsAsWideAsTheScaledLineWidth) {
  // w = 800: k = 2, a 3 px pen dot has a radius of 6 (the board itself draws it 1.5).
  TacticBoard board = boardOf("d", "x", DateTime::local(2026, 1, 1));
  // A stroke of a single point has no length and is drawn as a dot. On 800 × 1000 it is centred at
  // (400, 50), so pixel 404, whose centre is at 404.5, lies inside the radius of 6 and pixel 407
  // lies outside.
  board.strokes = {{.pts = {{0.5, 0.05}}, .color = "#ff4caf50", .width = 3.0, .isArrow = false}};
  const QImage img = vectorPicture(board, {800, 1000});
  const QColor green(0xFF4CAF50);
  // Pixel centres 4.5 px from the dot's centre lie inside, 7.5 px outside.
  EXPECT_EQ(img.pixelColor(400 + 4, 50), green);
  EXPECT_EQ(img.pixelColor(400, 50 - 5), green);
  EXPECT_EQ(img.pixelColor(400 + 7, 50), QColor(0xFF080F18)) << "the top band, untouched";
}

TEST(VectorPreviewTest, ArrowsDrawShaftAndHeadOrADotWhenTipMeetsStart) {
  TacticBoard board = boardOf("a", "x", DateTime::local(2026, 1, 1));
  // The first arrow runs from (40, 50) to (360, 50), and its colour has no "#" and must still be
  // read. The second starts and ends at (200, 950), so it has no direction for a head and becomes
  // a dot; its colour is not valid hex, so white is used.
  board.strokes = {{.pts = {{0.1, 0.05}, {0.9, 0.05}}, .color = "ffffff", .width = 2.5, .isArrow = true},
                   {.pts = {{0.5, 0.95}, {0.5, 0.95}}, .color = "#GGGGGG", .width = 2.5, .isArrow = true}};
  const QImage img = vectorPicture(board, {400, 1000});  // k = 1
  EXPECT_EQ(img.pixelColor(200, 50), QColor(Qt::white)) << "shaft";
  // Head lines 10 px back from the tip at ±0.45 rad.
  EXPECT_EQ(img.pixelColor(static_cast<int>(360 - 9.0 * 0.9), static_cast<int>(50 + 9.0 * 0.43)), QColor(Qt::white));
  // The radius is 3: pixel 201 has its centre 1.5 px from the middle and is inside, pixel 204 at
  // 4.5 px is outside and shows the ground.
  EXPECT_EQ(img.pixelColor(200 + 1, 950), QColor(Qt::white)) << "dot of radius 1.2 × 2.5 in white (unreadable)";
  EXPECT_EQ(img.pixelColor(200 + 4, 950), QColor(0xFF060D14));
}

// The board has no picture, so the widget draws it from its data. Two grabs at one size must share
// one painting, and 10 px more width must bring exactly one new one.
TEST(VectorPreviewTest, IsPaintedOnceWhileTheSizeStays) {
  TacticBoard board = boardOf("p", "x", DateTime::local(2026, 1, 1));
  BoardPreview preview(board);
  preview.resize(200, 240);
  (void)preview.grab();
  (void)preview.grab();
  EXPECT_EQ(preview.vectorPaintCount(), 1);
  preview.resize(210, 240);
  (void)preview.grab();
  EXPECT_EQ(preview.vectorPaintCount(), 2);
}

// WCAG contrast of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve, because luminance is a weighted sum of linear light and not of the
    // stored channel values.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the result
  // is at least 1. White on black gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The card is dark in either theme: its bin reads against it as its date does.
class TacticsSavedBinTest : public TacticsSavedScreenTest,
                            public ::testing::WithParamInterface<Brightness> {};

TEST_P(TacticsSavedBinTest, BinStandsOutOnTheDarkCardInEitherTheme) {
  testing::ScopedTheme theme(GetParam());
  // The fixture has already built its window when the theme changes, so the root is passed to the
  // theme here, before the screen is opened.
  theme.on(env.root);
  env.store->tacticBoards().add(boardOf("1", "Corner guard", DateTime::local(2026, 3, 5, 18)));
  open();
  ASSERT_EQ(screen->cards().size(), 1);
  // This is a copy of the card's ground colour. If the card's colour changes, this value has to
  // follow, or the contrast is measured against the wrong ground.
  const QColor cardGround(0xFF13202D);
  const QColor bin = testing::lightestColor(screen->cards()[0]->deleteButton());
  // 4.5 is the WCAG AA minimum for text of normal size, applied here to the bin.
  EXPECT_GE(contrast(bin, cardGround), 4.5) << bin.name().toStdString();
  // build/tests/screens/tactics/tactics_saved_bin_<theme>.png
  const QString file = QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("tactics_saved_bin_%1.png")
                                         .arg(GetParam() == Brightness::dark ? "dark" : "light"));
  EXPECT_TRUE(env.root.grab().save(file));
}

INSTANTIATE_TEST_SUITE_P(Themes, TacticsSavedBinTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) {
                           return std::string(info.param == Brightness::dark ? "dark" : "light");
                         });

// ---- Screenshots ---------------------------------------------------------------------------

struct GridShot {
  // Used both as the test's suffix and in the PNG's file name, so two shots with one name would
  // overwrite each other.
  const char* name;
  QSize size;
  const char* language;
  bool empty;
};

class TacticsSavedScreenshotTest : public ::testing::TestWithParam<GridShot> {};

// build/tests/screens/tactics/tactics_saved_*.png
TEST_P(TacticsSavedScreenshotTest, RendersTheGrid) {
  const GridShot c = GetParam();
  testing::ScopedLanguage language(QString::fromLatin1(c.language));
  TacticsEnv env(c.size);
  if (!c.empty) {
    // The three boards are dated 5 March, 4 March and 14 February, which fixes their places: the
    // one with a picture is card 0, the drawn one card 1 and the one with a bad preview card 2.
    TacticBoard withPreview = boardOf("shot-1", "Угловой гард", DateTime::local(2026, 3, 5, 18));
    QImage picture(960, 600, QImage::Format_RGB32);
    picture.fill(QColor(0xFF0E2840));
    {
      // The inner block ends the painter before the picture is encoded below.
      QPainter p(&picture);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(0xFF1848A8));
      p.drawEllipse(QPointF(480, 240), 200, 200);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(480, 240), 130, 130);
      p.setBrush(QColor(0xFFAA2838));
      p.drawEllipse(QPointF(480, 240), 70, 70);
      p.setBrush(QColor(0xFFE1535E));
      p.drawEllipse(QPointF(440, 330), 22, 22);
    }
    withPreview.preview = pngBase64(picture);
    TacticBoard vector = boardOf("shot-2", "Take-out with a roll behind the corner guard", DateTime::local(2026, 3, 4));
    // This board has no preview, so its card is drawn from the stones and strokes: a curve through
    // four points and a straight arrow.
    vector.stones = {{.x = 0.5, .y = 0.3, .color = "red"},
                     {.x = 0.36, .y = 0.45, .color = "yellow"},
                     {.x = 0.62, .y = 0.66, .color = "yellow"}};
    vector.strokes = {{.pts = {{0.62, 0.9}, {0.58, 0.75}, {0.5, 0.5}, {0.48, 0.33}}, .color = "#ffe1535e", .width = 3},
                      {.pts = {{0.2, 0.8}, {0.34, 0.5}}, .color = "#ff4c9eff", .width = 2.5, .isArrow = true}};
    TacticBoard broken = boardOf("shot-3", "Freeze", DateTime::local(2026, 2, 14));
    // The blanks make this invalid base64, so decoding fails and the card falls back to drawing
    // the single stone.
    broken.preview = QStringLiteral("not base64 at all");
    broken.stones = {{.x = 0.5, .y = 0.35, .color = "yellow"}};
    for (const TacticBoard& b : {withPreview, vector, broken}) env.store->tacticBoards().add(b);
  }
  auto* screen = new TacticsSavedScreen([](const TacticBoard&) {}, env.services());
  (void)env.navigator().push(std::make_unique<PageRoute>(screen, QStringLiteral("saved")));
  settle();
  const QImage image = env.root.grab().toImage();
  const QString file =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tactics_saved_%1.png").arg(c.name));
  // The picture is saved before the cards are checked, so it is there to look at when one of those
  // checks fails.
  ASSERT_TRUE(image.save(file)) << file.toStdString();
  if (!c.empty) {
    ASSERT_EQ(screen->cards().size(), 3);
    EXPECT_TRUE(screen->cards()[0]->preview()->showsImage());
    EXPECT_FALSE(screen->cards()[1]->preview()->showsImage());
    EXPECT_FALSE(screen->cards()[2]->preview()->showsImage());
  }
}

// The empty shots add no boards and skip the card checks, so they only record how the empty view
// looks.
INSTANTIATE_TEST_SUITE_P(Shots, TacticsSavedScreenshotTest,
                         ::testing::Values(GridShot{"narrow_420x760_ru", {420, 760}, "ru", false},
                                           GridShot{"narrow_420x760_en", {420, 760}, "en", false},
                                           GridShot{"1280x800_en", {1280, 800}, "en", false},
                                           GridShot{"1600x1000_ru", {1600, 1000}, "ru", false},
                                           GridShot{"empty_1280x800_ru", {1280, 800}, "ru", true},
                                           GridShot{"empty_420x760_en", {420, 760}, "en", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
