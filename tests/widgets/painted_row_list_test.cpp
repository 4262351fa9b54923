#include "widgets/painted_row_list.h"

#include <QPixmap>
#include <QStringListModel>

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
  mutable std::set<int> painted;

  void paintRow(QPainter&, int row, const QRect&, const RowPaintState&) const override { painted.insert(row); }
  [[nodiscard]] std::optional<int> rowHeight(int row, int) const override {
    return heights.at(static_cast<size_t>(row));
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
    list.resize(300, list.height());
  }

  QStringListModel model;
  HeightsPainter painter;
  PaintedRowList list;
};

TEST_F(PaintedRowListHeights, RowsStandAtTheirOwnHeights) {
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 30));
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, kDefault));
  EXPECT_EQ(list.rowRect(2), QRect(0, 66, 300, 50));
  EXPECT_EQ(list.height(), 124);
  EXPECT_EQ(list.sizeHint().height(), 124);
}

struct HitCase {
  const char* name;
  int y;
  int row;
};

std::ostream& operator<<(std::ostream& out, const HitCase& c) { return out << c.name; }

class PaintedRowListHit : public PaintedRowListHeights, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PaintedRowListHit, PointFindsItsRow) { EXPECT_EQ(list.rowAt({10, GetParam().y}), GetParam().row); }

INSTANTIATE_TEST_SUITE_P(Points, PaintedRowListHit,
                         ::testing::Values(HitCase{"FirstRowTop", 0, 0}, HitCase{"FirstRowLastLine", 29, 0},
                                           HitCase{"GapAfterFirst", 30, -1}, HitCase{"GapLastLine", 37, -1},
                                           HitCase{"SecondRowTop", 38, 1}, HitCase{"SecondRowLastLine", 57, 1},
                                           HitCase{"ThirdRowTop", 66, 2}, HitCase{"ThirdRowLastLine", 115, 2},
                                           HitCase{"GapAfterLast", 116, -1}, HitCase{"BelowTheList", 124, -1},
                                           HitCase{"Above", -1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintedRowListHeights, AChangedHeightMovesOnlyTheRowsBelow) {
  painter.heights[1] = 40;
  Q_EMIT model.dataChanged(model.index(1), model.index(1));
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 30));
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, 40));
  EXPECT_EQ(list.rowRect(2), QRect(0, 86, 300, 50));
  EXPECT_EQ(list.height(), 144);
}

TEST_F(PaintedRowListHeights, InsertedAndRemovedRowsKeepTheOthersHeights) {
  painter.heights.insert(painter.heights.begin() + 1, 10);
  model.insertRows(1, 1);
  EXPECT_EQ(list.rowRect(1), QRect(0, 38, 300, 10));
  EXPECT_EQ(list.rowRect(2), QRect(0, 56, 300, kDefault));
  EXPECT_EQ(list.rowRect(3), QRect(0, 84, 300, 50));

  painter.heights.erase(painter.heights.begin());
  model.removeRows(0, 1);
  EXPECT_EQ(list.rowRect(0), QRect(0, 0, 300, 10));
  EXPECT_EQ(list.rowRect(2), QRect(0, 46, 300, 50));
  EXPECT_EQ(list.height(), 104);
}

TEST_F(PaintedRowListHeights, PaintsOnlyTheRowsInTheExposedArea) {
  (void)list.grab(QRect(0, 40, 300, 10));
  EXPECT_EQ(painter.painted, (std::set<int>{1}));
  painter.painted.clear();
  (void)list.grab(QRect(0, 50, 300, 30));
  EXPECT_EQ(painter.painted, (std::set<int>{1, 2}));
}

}  // namespace
}  // namespace brumora
