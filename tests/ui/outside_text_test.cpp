// The UI kit's text-bearing widgets show outside text (names, server texts) exactly as it stands.
#include "ui/dialog.h"
#include "ui/name_label.h"
#include "ui/one_line.h"
#include "ui/snack_bar.h"
#include "ui/typography.h"

#include "platform/fake_clock.h"
#include "support/outside_text_kinds.h"
#include "support/shown_text.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brumora {
namespace {

struct KitTextCase {
  const char* name;
  QString text;
};

const KitTextCase kKitTextCases[] = {
    {"boldTag", QStringLiteral("Sweden <B>")},
    {"struckWords", QStringLiteral("<s>Old</s> Lions")},
    {"anchorTag", QStringLiteral("Pool <A>")},
    {"serverMarkup", QStringLiteral("9.9.9<br><h1>Install from elsewhere</h1>")},
    {"escapedLooking", QStringLiteral("a &lt; b & c")},
    {"plain", QStringLiteral("Red Lions")},
};

class KitOutsideText : public ::testing::TestWithParam<KitTextCase> {};

TEST_P(KitOutsideText, DialogTitleAndMessageShowTheTextAsTyped) {
  const QString text = GetParam().text;
  DialogContent content(QStringLiteral("Delete «%1»?").arg(text));
  content.setMessage(QStringLiteral("Team «%1» will be deleted.").arg(text));
  auto* message = content.findChild<QLabel*>(QStringLiteral("dialogMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(test::shownText(content.titleLabel()), QStringLiteral("Delete «%1»?").arg(text));
  EXPECT_EQ(test::shownText(message), QStringLiteral("Team «%1» will be deleted.").arg(text));
}

TEST_P(KitOutsideText, SnackBarShowsTheMessageAsTyped) {
  test::InstantMotion motion;
  FakeClock clock;
  QWidget window;
  window.resize(800, 600);
  SnackBarLayer layer(clock, &window);
  layer.placeIn(window.rect());
  window.show();
  const QString welcome = QStringLiteral("Welcome, @%1!").arg(GetParam().text);
  layer.showSnackBar({.message = welcome});
  auto* label = layer.findChild<QLabel*>(QStringLiteral("snackBarMessage"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(test::shownText(label), welcome);
}

TEST_P(KitOutsideText, ToolTipsAndNameLabelsShowTheTextAsTyped) {
  const QString text = GetParam().text;
  EXPECT_EQ(test::shownToolTip(plainToolTip(text)), text);
  // A text that cannot be read as markup stays as it is.
  if (!Qt::mightBeRichText(text)) {
    EXPECT_EQ(plainToolTip(text), text);
  }
  NameLabel label(text);
  EXPECT_EQ(test::shownText(&label), text);
}

INSTANTIATE_TEST_SUITE_P(Kit, KitOutsideText, ::testing::ValuesIn(kKitTextCases),
                         [](const ::testing::TestParamInfo<KitTextCase>& info) { return std::string(info.param.name); });

struct OneLineCase {
  const char* name;
  QString text;
  QString flat;
};

const OneLineCase kOneLineCases[] = {
    {"plain", QStringLiteral("Red Lions"), QStringLiteral("Red Lions")},
    {"lineFeed", QStringLiteral("North\nStars"), QStringLiteral("North Stars")},
    {"carriageReturnLineFeedIsOneBreak", QStringLiteral("North\r\nStars"), QStringLiteral("North Stars")},
    {"everyOtherBreak", QStringLiteral("a\rb\vc\fd") + QChar(0x0085) + u'e' + QChar(0x2028) + u'f' + QChar(0x2029) + u'g',
     QStringLiteral("a b c d e f g")},
    {"trailingBreak", QStringLiteral("Stars\n"), QStringLiteral("Stars ")},
};

class OneLine : public ::testing::TestWithParam<OneLineCase> {};

TEST_P(OneLine, ReadsEveryLineBreakAsASpace) { EXPECT_EQ(oneLine(GetParam().text), GetParam().flat); }

INSTANTIATE_TEST_SUITE_P(Kit, OneLine, ::testing::ValuesIn(kOneLineCases),
                         [](const ::testing::TestParamInfo<OneLineCase>& info) { return std::string(info.param.name); });

TEST(EscapeMnemonics, DoublesEveryAmpersand) {
  EXPECT_EQ(escapeMnemonics(QStringLiteral("Rock & Roll")), QStringLiteral("Rock && Roll"));
  EXPECT_EQ(escapeMnemonics(QStringLiteral("&&A&")), QStringLiteral("&&&&A&&"));
  EXPECT_EQ(escapeMnemonics(QStringLiteral("Lions")), QStringLiteral("Lions"));
}

// One-line labels and buttons beside a fixed control in a narrow row, with every kind of outside
// text: the row keeps the control inside, the text stays on one line and is cut with an ellipsis
// only when it does not fit (the whole then in the tip), and a button's "&" shows as typed.
class OneLineWidgets : public ::testing::TestWithParam<test::OutsideTextKind> {};

TEST_P(OneLineWidgets, StayOnOneLineAndKeepTheirNeighbourInside) {
  const QString text = GetParam().text;
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* label = new OneLineLabel(text);
  auto* button = new OneLineButton(QStringLiteral("Give it to ") + text);
  auto* fixed = new QToolButton;
  fixed->setFixedSize(32, 32);
  layout->addWidget(label, 1);
  layout->addWidget(button, 1);
  layout->addWidget(fixed);
  row.resize(400, 60);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  EXPECT_LE(fixed->geometry().right(), row.width());
  EXPECT_LE(button->geometry().right(), row.width());

  const QString flat = oneLine(text);
  EXPECT_FALSE(label->text().contains(QLatin1Char('\n')));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  const bool labelFits = label->fontMetrics().horizontalAdvance(flat) <= label->contentsRect().width();
  EXPECT_EQ(label->isCut(), !labelFits);
  if (labelFits) {
    EXPECT_EQ(label->text(), flat);
  } else {
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(test::shownToolTip(label->toolTip()), text);
  }

  const QString shown = button->text();
  EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
  // Every "&" is doubled: what the button draws is the text as typed (or its start).
  QString drawn = shown;
  drawn.replace(QStringLiteral("&&"), QStringLiteral("&"));
  EXPECT_EQ(escapeMnemonics(drawn), shown);
  EXPECT_TRUE(button->shortcut().isEmpty());
  EXPECT_TRUE(drawn == QStringLiteral("Give it to ") + flat ||
              (drawn.endsWith(QChar(0x2026)) && (QStringLiteral("Give it to ") + flat).startsWith(drawn.chopped(1))))
      << drawn.toStdString();
  // The cut label fits inside the button.
  EXPECT_LE(button->fontMetrics().horizontalAdvance(drawn), button->width());
  if (drawn.endsWith(QChar(0x2026))) {
    EXPECT_EQ(test::shownToolTip(button->toolTip()), QStringLiteral("Give it to ") + text);
  }

  // Wider again, a text that now fits is shown whole, without the tip.
  row.resize(30000, 60);
  QCoreApplication::processEvents();
  EXPECT_EQ(label->text(), flat);
  EXPECT_TRUE(label->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kit, OneLineWidgets, ::testing::ValuesIn(test::outsideTextKinds()),
                         [](const ::testing::TestParamInfo<test::OutsideTextKind>& info) {
                           return test::outsideTextCaseName(info.param);
                         });

// A name label beside a button in a narrow row wraps a word too long for the row anywhere, keeps
// the button inside the row, and with a line limit cuts its text and puts the whole in the tip.
TEST(NameLabel, WrapsAnUnbrokenNameAnywhereAndKeepsItsNeighbourInside) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  const QString name(71, QLatin1Char('W'));
  auto* label = new NameLabel(name);
  auto* button = new QToolButton;
  button->setFixedSize(32, 32);
  layout->addWidget(label, 1);
  layout->addWidget(button);
  row.resize(300, 200);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  EXPECT_LE(button->geometry().right(), row.width());
  const QStringList lines = label->shownLines();
  EXPECT_GT(lines.size(), 1);
  EXPECT_EQ(lines.join(QString()), name);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_TRUE(label->toolTip().isEmpty());

  label->setMaxLines(1);
  row.resize(301, 200);
  EXPECT_EQ(label->shownLines().size(), 1);
  EXPECT_TRUE(label->shownLines().constFirst().endsWith(QChar(0x2026)));
  EXPECT_EQ(test::shownToolTip(label->toolTip()), name);
  // Words still break at blanks first.
  label->setMaxLines(0);
  label->setText(QStringLiteral("Red Lions"));
  label->resize(label->fontMetrics().horizontalAdvance(QStringLiteral("Red Lions")) - 4, label->height());
  EXPECT_EQ(label->shownLines(), (QStringList{QStringLiteral("Red"), QStringLiteral("Lions")}));
}

}  // namespace
}  // namespace brumora
