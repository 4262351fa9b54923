/*
 * Checks the geometry, hit testing, painting, scrolling and keyboard movement of a list whose rows
 * are drawn by a painter object. One fixture uses a model and rows of known heights, in a list as
 * tall as its content. The other uses a scrolling list of 1,000 rows that starts from guessed
 * heights and measures rows as they come into view. The painters record which rows were painted or
 * measured, so the cases can also check that no needless work was done.
 */
#include "widgets/painted_row_list.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace brumora {
namespace {

constexpr int kDefault = 20;
constexpr int kGap = 8;

// Rows of their own heights (none: the list's default), each paint recorded.
class HeightsPainter : public RowPainter {
 public:
  std::vector<std::optional<int>> heights;
  // Mutable because paintRow is const, and recording the row is the painter's only effect here.
  mutable std::set<int> painted;

  void paintRow(QPainter&, int row, const QRect&, const RowPaintState&) const override { painted.insert(row); }
  [[nodiscard]] int rowHeight(int row, int) const override {
    // A row without a height returns kStyleHeight, which tells the list to use its own default.
    // at() throws for a row with no entry, so the heights must be brought in line before the model
    // announces a change.
    return heights.at(static_cast<size_t>(row)).value_or(kStyleHeight);
  }
};

class PaintedRowListHeights : public ::testing::Test {
 protected:
  // Rows 30, the default (20) and 50 high: tops 0, 38, 66; the list ends at 124.
  PaintedRowListHeights() : list({.rowHeight = kDefault, .rowGap = kGap}) {
    painter.heights = {30, std::nullopt, 50};
    model.setStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list.setPainter(&painter);
    list.setModel(&model);
    // Only the width is set; the height is the one the list has already worked out from its rows.
    list.resize(300, list.height());
  }

  // Model and painter are declared before the list, which holds pointers to them, so they are
  // destroyed after it.
  QStringListModel model;
  HeightsPainter painter;
  PaintedRowList list;
};

TEST_F(PaintedRowListHeights, RowsStandAtTheirOwnHeights) {
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 30));
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, kDefault));
  EXPECT_EQ(list.rowRect(2), QRect(0, 66, 300, 50));
  // The last row ends at 66 + 50 = 116, and the gap of 8 follows it as it does the others.
  EXPECT_EQ(list.height(), 124);
  EXPECT_EQ(list.sizeHint().height(), 124);
}

// A y coordinate and the row expected there, with -1 for a point on no row.
struct HitCase {
  const char* name;
  int y;
  int row;
};

// Lets GoogleTest print the case's name on a failure in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const HitCase& c) { return out << c.name; }

class PaintedRowListHit : public PaintedRowListHeights, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PaintedRowListHit, PointFindsItsRow) { EXPECT_EQ(list.rowAt({10, GetParam().y}), GetParam().row); }

// Each row is tried at its first and last pixel line: 0-29, 38-57 and 66-115. A gap belongs to
// neither neighbour.
INSTANTIATE_TEST_SUITE_P(Points, PaintedRowListHit,
                         ::testing::Values(HitCase{"FirstRowTop", 0, 0}, HitCase{"FirstRowLastLine", 29, 0},
                                           HitCase{"GapAfterFirst", 30, -1}, HitCase{"GapLastLine", 37, -1},
                                           HitCase{"SecondRowTop", 38, 1}, HitCase{"SecondRowLastLine", 57, 1},
                                           HitCase{"ThirdRowTop", 66, 2}, HitCase{"ThirdRowLastLine", 115, 2},
                                           HitCase{"GapAfterLast", 116, -1}, HitCase{"BelowTheList", 124, -1},
                                           HitCase{"Above", -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintedRowListHeights, AChangedHeightMovesOnlyTheRowsBelow) {
  // Changed before the signal, since the list asks the painter again in response to it. Row 1
  // grows by 20, which moves row 2 from 66 to 86 and the end from 124 to 144.
  painter.heights[1] = 40;
  Q_EMIT model.dataChanged(model.index(1), model.index(1));
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 30));
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, 40));
  EXPECT_EQ(list.rowRect(2), QRect(0, 86, 300, 50));
  EXPECT_EQ(list.height(), 144);
}

TEST_F(PaintedRowListHeights, InsertedAndRemovedRowsKeepTheOthersHeights) {
  // The painter gets its entry first, so it can answer for four rows as soon as the model inserts
  // one. The heights are now 30, 10, 20 and 50, which puts the tops at 0, 38, 56 and 84.
  painter.heights.insert(painter.heights.begin() + 1, 10);
  model.insertRows(1, 1);
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, 10));
  EXPECT_EQ(list.rowRect(2), QRect(0, 56, 300, kDefault));
  EXPECT_EQ(list.rowRect(3), QRect(0, 84, 300, 50));

  // Leaves 10, 20 and 50: tops at 0, 18 and 46, and an end at 46 + 50 + 8 = 104.
  painter.heights.erase(painter.heights.begin());
  model.removeRows(0, 1);
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 10));
  EXPECT_EQ(list.rowRect(2), QRect(0, 46, 300, 50));
  EXPECT_EQ(list.height(), 104);
}

TEST_F(PaintedRowListHeights, PaintsOnlyTheRowsInTheExposedArea) {
  (void)list.grab(QRect(0, 40, 300, 10));
  // The strip covers y 40 to 49, wholly inside row 1, which spans 38 to 57.
  EXPECT_EQ(painter.painted, (std::set<int>{1}));
  painter.painted.clear();
  (void)list.grab(QRect(0, 50, 300, 30));
  // From y 50 to 79 the strip takes in the end of row 1, the gap and the start of row 2 at 66.
  EXPECT_EQ(painter.painted, (std::set<int>{1, 2}));
}

// Rows that guess 40 and measure 100, with the rows measured counted; each row has buttons for
// the actions `actions[row]`.
class GuessingPainter : public RowPainter {
 public:
  int rows = 0;
  std::vector<QList<int>> actions;
  mutable std::set<int> measured;

  [[nodiscard]] int rowCount() const override { return rows; }
  void paintRow(QPainter&, int, const QRect&, const RowPaintState&) const override {}
  [[nodiscard]] int rowHeight(int row, int) const override {
    measured.insert(row);
    return 100;
  }
  [[nodiscard]] int estimatedRowHeight(int, int) const override { return 40; }
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override {
    QList<RowButton> out;
    // Rows past the end of `actions` have no buttons, so a case only lists the rows it needs.
    if (static_cast<size_t>(row) >= actions.size()) return out;
    int left = rect.left();
    for (int action : actions[static_cast<size_t>(row)]) {
      // Buttons are 20 px squares placed 30 px apart from the row's left edge.
      out << RowButton{.rect = QRect(left, rect.top(), 20, 20), .action = action};
      left += 30;
    }
    return out;
  }
};

class ScrollingPaintedRowList : public ::testing::Test {
 protected:
  // A view 250 high over 1,000 rows with gaps of 10 and 10 above the first.
  ScrollingPaintedRowList()
      : list({.rowGap = kGap10, .scrolls = true, .topMargin = kGap10, .keyboardOnButtons = true}) {
    // There is no model in this fixture; the list learns the number of rows from the painter's
    // rowCount.
    painter.rows = 1000;
    list.setPainter(&painter);
    list.resize(300, 250);
    list.show();
    list.reset();
  }

  static constexpr int kGap10 = 10;
  GuessingPainter painter;
  PaintedRowList list;
};

TEST_F(ScrollingPaintedRowList, MeasuresOnlyTheRowsThatComeIntoView) {
  // Guessed, rows 0-4 start in the 250 px view (tops 10, 60 ... 210); measured, they are 100 high
  // and the others keep their guess.
  EXPECT_EQ(painter.measured, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.rowRect(2), QRect(0, 230, list.viewport()->width(), 100));
  // The top margin, five measured rows of 100 + 10 and 995 guessed ones of 40 + 10 give 50,310.
  EXPECT_EQ(list.contentHeight(), 10 + 5 * 110 + 995 * 50);

  painter.measured.clear();
  // To row 500: its top is added up from the guesses before it.
  const int top = 10 + 5 * 110 + 495 * 50;
  list.verticalScrollBar()->setValue(top);
  // Going by the guesses, these rows start at 0, 50, 100, 150 and 200 in the view; row 505 would
  // start at 250, just below it.
  EXPECT_EQ(painter.measured, (std::set<int>{500, 501, 502, 503, 504}));
  EXPECT_EQ(list.rowRect(500).top(), 0) << "the first row in view keeps its place";
  // Once measured, row 500 takes 0 to 99 and its gap 100 to 109, so y 150 falls in row 501, which
  // starts at 110.
  EXPECT_EQ(list.rowAt({5, 150}), 501);
}

TEST_F(ScrollingPaintedRowList, UpAndDownKeepTheKeyboardOnTheSameActionWhereTheRowHasIt) {
  painter.actions = {{7, 8}, {7, 8}, {9}, {7, 8}};
  list.reset();
  EXPECT_EQ(list.currentRow(), 0);
  EXPECT_EQ(list.currentAction(), 7) << "the first row's first button";
  QTest::keyClick(&list, Qt::Key_Right);
  EXPECT_EQ(list.currentAction(), 8);
  // currentButton is the position within the row, counted from 0, while currentAction is the id
  // the painter gave that button.
  EXPECT_EQ(list.currentButton(), 1);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 1);
  EXPECT_EQ(list.currentAction(), 8);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentAction(), 9) << "a row without it: its first button";
  QTest::keyClick(&list, Qt::Key_Down);
  // The action carried along is now 9, which row 3 lacks, so its first button is taken. The 8 from
  // two rows earlier is not remembered.
  EXPECT_EQ(list.currentAction(), 7);
}

TEST(PaintedRowListInAPage, LeavesTheWheelToItsPage) {
  QStringListModel model(QStringList(30, QStringLiteral("row")));
  HeightsPainter painter;
  painter.heights.assign(30, std::nullopt);
  PaintedRowList list({.rowHeight = 50, .rowGap = 10});
  list.setPainter(&painter);
  list.setModel(&model);
  list.resize(300, list.height());
  list.show();
  // Thirty rows of 50 + 10 are all inside the widget's own height, so it has nothing to scroll
  // itself.
  ASSERT_EQ(list.height(), 30 * 60);

  // Ignored, the wheel goes on up to the page's scroll area.
  const QPoint at(100, 100);
  // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
  QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(list.viewport(), &wheel);
  EXPECT_FALSE(wheel.isAccepted());
}

}  // namespace
}  // namespace brumora
