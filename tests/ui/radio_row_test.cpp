/*
 * Renders two radio rows in the light and the dark theme and counts pixels close to the primary
 * colour, to show that the chosen row alone carries the mark.
 */
#include "ui/radio_row.h"

#include "support/test_theme.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// How many pixels of the mark's box are drawn in `role`.
int markPixelsIn(QWidget* row, QColor role) {
  const QImage image = row->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    // Only the leftmost 48 columns are scanned, which keeps most of the row out of the count.
    for (int x = 0; x < 48 && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The channel differences are added up: 13 off in each gives 39 and counts, 14 off in each
      // gives 42 and does not.
      if (std::abs(c.red() - role.red()) + std::abs(c.green() - role.green()) +
              std::abs(c.blue() - role.blue()) < 40) {
        ++count;
      }
    }
  }
  return count;
}

TEST(RadioRow, TheChosenRowIsMarkedWithoutThePointerAndTheChoiceIsExclusive) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    TestTheme theme(brightness);
    QWidget group;
    theme.on(group);
    auto* rows = new QVBoxLayout(&group);
    auto* russian = new RadioRow(QStringLiteral("Русский"), &group);
    auto* english = new RadioRow(QStringLiteral("English"), &group);
    rows->addWidget(russian);
    rows->addWidget(english);
    group.resize(320, 120);
    russian->setChecked(true);
    const QColor primary = themeColor(&group, &ColorRoles::primary);
    EXPECT_GT(markPixelsIn(russian, primary), 20) << "the chosen row's mark, no hover";
    EXPECT_EQ(markPixelsIn(english, primary), 0);

    QTest::mouseClick(english, Qt::LeftButton);
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(russian->isChecked()) << "one choice at a time";
    // The old mark must also vanish from the drawing, not just from isChecked().
    EXPECT_EQ(markPixelsIn(russian, primary), 0);
  }
}

}  // namespace
}  // namespace brumora
