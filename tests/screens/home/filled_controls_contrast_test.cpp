// Labels on filled controls read against their fill in both themes and both languages: measured
// on what the controls draw, not on the roles they were meant to use.
#include "home_test_support.h"

#include "models/curling_stone_colors.h"
#include "screens/home/new_game/dm_guard_dialog.h"
#include "screens/home/new_game/team_picker_sheet.h"
#include "support/test_theme.h"
#include "ui/contrast.h"
#include "ui/segmented_control.h"
#include "ui/theme.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace brumora {
namespace {

using home_test::HomeWindow;
using home_test::settle;

// The contrast of a label with its ground as drawn: the ground is the commonest colour of the
// area, the label the pixel that stands out from it most (the core of a stroke).
double drawnLabelContrast(const QImage& image) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb ground = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() <= most) continue;
    ground = it.key();
    most = it.value();
  }
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    best = std::max(best, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
  }
  return best;
}

// A control shown in the window, and the part of it (in its own coordinates) where its label
// lies on its fill, clear of rounded ends and borders.
struct ShownControl {
  QWidget* control = nullptr;
  QRect labelArea;
};

QPushButton* kitButton(HomeWindow& w, ButtonVariant variant) {
  auto* button = new QPushButton(QStringLiteral("Start game"), &w.root());
  setButtonVariant(button, variant);
  button->adjustSize();
  button->move(24, 24);
  button->show();
  button->raise();
  return button;
}

ShownControl kitButtonArea(QPushButton* button) {
  const int end = std::min(button->height() / 2, 20);
  return {button, button->rect().adjusted(end, 3, -end, -3)};
}

ShownControl pickerAvatar(HomeWindow& w, std::uint32_t stone) {
  auto* tile = new TeamPickerTile(PickerTeam{.name = QStringLiteral("Sochi")}, PickerMark::chosen,
                                  QColor::fromRgba(stone), &w.root());
  tile->setGeometry(24, 24, 300, tile->sizeHint().height());
  tile->show();
  tile->raise();
  // The square inside the round badge.
  const QRectF badge = tile->avatarRect();
  const qreal inset = badge.width() * 0.15 + 1;
  return {tile, badge.adjusted(inset, inset, -inset, -inset).toRect()};
}

struct FilledControlCase {
  const char* name;
  std::function<ShownControl(HomeWindow&)> show;
};

const FilledControlCase kFilledControls[] = {
    {"homeDisciplinePill",
     [](HomeWindow& w) {
       QWidget* pill = w.home->disciplinePill();
       return ShownControl{pill, pill->rect().adjusted(pill->height() / 2, 3, -pill->height() / 2, -3)};
     }},
    {"filledButton", [](HomeWindow& w) { return kitButtonArea(kitButton(w, ButtonVariant::filled)); }},
    {"tonalButton", [](HomeWindow& w) { return kitButtonArea(kitButton(w, ButtonVariant::tonal)); }},
    {"dangerButton", [](HomeWindow& w) { return kitButtonArea(kitButton(w, ButtonVariant::danger)); }},
    {"segmentedChoice",
     [](HomeWindow& w) {
       auto* control = new SegmentedControl(&w.root());
       for (const char* label : {"6", "8", "10"}) control->addSegment(QString::fromLatin1(label));
       control->setSelected(1);
       control->setGeometry(24, 24, 300, control->sizeHint().height());
       control->show();
       control->raise();
       return ShownControl{control, control->segmentRect(1).adjusted(2, 3, -2, -3)};
     }},
    {"guardPositionBadge",
     [](HomeWindow& w) {
       (void)showDmGuardSelectionDialog(w.root().navigator(), QStringLiteral("red"));
       settle();
       auto* badge = w.root().findChild<QLabel*>(QStringLiteral("guardBadge"));
       return badge == nullptr ? ShownControl{} : ShownControl{badge, badge->rect().adjusted(8, 3, -8, -3)};
     }},
    {"chosenTeamRed", [](HomeWindow& w) { return pickerAvatar(w, CurlingStoneColors::kRed); }},
    {"chosenTeamYellow", [](HomeWindow& w) { return pickerAvatar(w, CurlingStoneColors::kYellow); }},
    {"chosenTeamBlue", [](HomeWindow& w) { return pickerAvatar(w, CurlingStoneColors::kBlue); }},
    {"chosenTeamGreen", [](HomeWindow& w) { return pickerAvatar(w, CurlingStoneColors::kGreen); }},
};

class FilledControlContrast
    : public ::testing::TestWithParam<std::tuple<Brightness, const char*, FilledControlCase>> {};

TEST_P(FilledControlContrast, TheLabelReadsOnItsFill) {
  const auto& [brightness, language, c] = GetParam();
  TestTheme theme(brightness);
  // Mixed doubles: the discipline pill is filled.
  HomeWindow w(QString::fromLatin1(language), {420, 800}, GameDiscipline::doubleMixed);
  theme.on(w.root());
  w.open();
  const ShownControl shown = c.show(w);
  ASSERT_NE(shown.control, nullptr);
  QTest::mouseMove(&w.root(), QPoint(w.root().width() - 1, w.root().height() - 1));
  settle();
  ASSERT_TRUE(shown.control->isVisible());
  const QRect area(shown.control->mapTo(&w.root(), shown.labelArea.topLeft()), shown.labelArea.size());
  EXPECT_GE(drawnLabelContrast(w.root().grab(area).toImage()), kReadableContrast);
  w.root().navigator().popUntilRoot();
  settle();
}

INSTANTIATE_TEST_SUITE_P(
    BothThemes, FilledControlContrast,
    ::testing::Combine(::testing::Values(Brightness::light, Brightness::dark), ::testing::Values("en", "ru"),
                       ::testing::ValuesIn(kFilledControls)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == Brightness::dark ? "dark_" : "light_") +
             std::get<1>(info.param) + "_" + std::get<2>(info.param).name;
    });

}  // namespace
}  // namespace brumora
