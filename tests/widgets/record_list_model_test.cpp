/*
 * Checks how a keyed list model turns one set of records into the next and how a painted list view
 * keeps up with it. Short text specs are parsed into items and loaded, then replaced while a
 * recorder logs the signals the change gives off. The table of cases compares that log with the
 * expected one, then the model's rows and the view's size. The later tests cover removal by key,
 * the current row as rows come and go, and a model that dies before its view.
 */
#include "widgets/record_list_model.h"

#include "widgets/painted_row_list.h"


#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace brumora {
namespace {

// A record and its drawn text.
struct Item {
  QString id;
  QString text;
};

using Model = RecordListModel<Item, QString>;

std::vector<Item> items(const QString& spec) {
  // "a b:x c": ids, each with an optional text after a colon (the id by default).
  std::vector<Item> out;
  // Skipping empty parts makes "" an empty list; otherwise the split would give one empty word,
  // and so an item with an empty id.
  for (const QString& word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList parts = word.split(QLatin1Char(':'));
    out.push_back({parts[0], parts.size() > 1 ? parts[1] : parts[0]});
  }
  return out;
}

// The drawn text is separate from the id that serves as key, so "b" followed by "b:B" is the same
// record with a new text.
Model::RowOf text() {
  return [](const Item& i) { return i.text; };
}

// What a model told its views, one entry a signal: "-1..2" removed, "+0..0" inserted, "~3"
// changed, "reset".
QStringList recorded(Model& model, const std::function<void()>& change) {
  QStringList log;
  // The handlers hold log by reference and the model outlives this call, so each connection is
  // kept and dropped before returning.
  const QMetaObject::Connection connections[] = {
      QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                       [&log](const QModelIndex&, int a, int b) { log << QStringLiteral("-%1..%2").arg(a).arg(b); }),
      QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                       [&log](const QModelIndex&, int a, int b) { log << QStringLiteral("+%1..%2").arg(a).arg(b); }),
      QObject::connect(&model, &QAbstractItemModel::dataChanged,
                       [&log](const QModelIndex& a, const QModelIndex& b) {
                         log << (a.row() == b.row() ? QStringLiteral("~%1").arg(a.row())
                                                    : QStringLiteral("~%1..%2").arg(a.row()).arg(b.row()));
                       }),
      QObject::connect(&model, &QAbstractItemModel::modelReset, [&log] { log << QStringLiteral("reset"); }),
  };
  // Direct connections run within the emitting call, so the log is complete, and in order, once
  // this returns.
  change();
  for (const QMetaObject::Connection& c : connections) QObject::disconnect(c);
  return log;
}

struct ReplaceCase {
  const char* name;
  const char* before;
  const char* after;
  // Compared in order; the row numbers count the rows as they stand at that step, not in the first
  // or last list.
  QStringList signals_;
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of its
// bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class RecordListModelReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RecordListModelReplace, SaysWhatChangedAndEndsWithTheNewRows) {
  const ReplaceCase& c = GetParam();
  Model model([](const Item& i) { return i.id; });
  // Loaded before the recorder is connected, so the log holds the second load only.
  model.setRecords(items(QString::fromUtf8(c.before)), text());
  PaintedRowList view({.rowHeight = 10, .rowGap = 0});
  view.setModel(&model);
  const QStringList log = recorded(model, [&] { model.setRecords(items(QString::fromUtf8(c.after)), text()); });
  EXPECT_EQ(log, c.signals_);
  const std::vector<Item> expected = items(QString::fromUtf8(c.after));
  // Stops the test on a wrong size, since the loop below reads the model by the expected indices.
  ASSERT_EQ(model.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(model.record(i).id, expected[i].id);
    EXPECT_EQ(model.rowAt(i), expected[i].text);
  }
  EXPECT_EQ(view.rowCount(), static_cast<int>(expected.size())) << "the view follows every step";
  EXPECT_EQ(view.height(), static_cast<int>(expected.size()) * 10);
}

// RunsDeletedAndAdded, step by step: a b c d e loses row 4 (a b c d), then rows 1 to 2 (a d),
// gains x at row 0 (x a d), then y z at rows 3 to 4. Removing from the back keeps the lower row
// numbers valid. When kept records change their order, a reset is expected instead of steps.
const ReplaceCase kReplaceCases[] = {
    {"Unchanged", "a b c", "a b c", {}},
    {"FirstRead", "", "a b", {"+0..1"}},
    {"NewOnTop", "a b", "n a b", {"+0..0"}},
    {"NewAtEnd", "a b", "a b n", {"+2..2"}},
    {"OneDeleted", "a b c", "a c", {"-1..1"}},
    {"RunsDeletedAndAdded", "a b c d e", "x a d y z", {"-4..4", "-1..2", "+0..0", "+3..4"}},
    {"TextChanged", "a b c", "a b:B c", {"~1"}},
    {"Reordered", "a b c", "c a b", {"reset"}},
    {"AllGone", "a b", "", {"-0..1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordListModelReplace, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordListModel, RemovingAKeyTakesOutItsRowOnly) {
  Model model([](const Item& i) { return i.id; });
  model.setRecords(items(QStringLiteral("a b c")), text());
  EXPECT_EQ(recorded(model, [&] { model.removeKey(QStringLiteral("b")); }), QStringList{"-1..1"});
  EXPECT_EQ(recorded(model, [&] { model.removeKey(QStringLiteral("gone")); }), QStringList{});
  EXPECT_EQ(model.record(1).id, QStringLiteral("c"));
}

TEST(PaintedRowList, TheKeyboardsRowStaysOnItsRecordAsRowsComeAndGo) {
  Model model([](const Item& i) { return i.id; });
  model.setRecords(items(QStringLiteral("a b c d")), text());
  PaintedRowList view({.rowHeight = 10, .rowGap = 0});
  view.setModel(&model);
  view.setCurrentRow(2);  // c
  model.setRecords(items(QStringLiteral("n a b c d")), text());
  EXPECT_EQ(view.currentRow(), 3) << "a row above moves it down with its record";
  model.setRecords(items(QStringLiteral("n a c d")), text());
  EXPECT_EQ(view.currentRow(), 2) << "a row above that left moves it up";
  // c leaves row 2 and d moves up into it: the number stays, the record under it is another.
  model.setRecords(items(QStringLiteral("n a d")), text());
  EXPECT_EQ(view.currentRow(), 2) << "its own record gone, it stays where it was: on the next";
  model.setRecords({}, text());
  EXPECT_EQ(view.currentRow(), -1);
  EXPECT_EQ(view.rowCount(), 0);
}

TEST(PaintedRowList, AModelDestroyedFirstLeavesAnEmptyList) {
  PaintedRowList view({.rowHeight = 10, .rowGap = 0});
  {
    // The inner block ends the model's life while the view still shows it, so the view has to let
    // go of its pointer by itself.
    Model model([](const Item& i) { return i.id; });
    model.setRecords(items(QStringLiteral("a b")), text());
    view.setModel(&model);
    EXPECT_EQ(view.rowCount(), 2);
  }
  EXPECT_EQ(view.rowCount(), 0);
  EXPECT_EQ(view.model(), nullptr);
}

}  // namespace
}  // namespace brumora
