// Screenshots: build/tests/screens/game/screens/dm_<what>_<size>_<theme>_<language>.png

#include "dm_game_screen_fixture.h"

#include "l10n/app_locale_provider.h"
#include "ui/theme.h"
#include "support/event_loop.h"

#include <QDir>

namespace brumora::testing {
namespace {

// Drives one mixed-doubles game through three states and writes a picture of each: the power-play
// question, the board after the call, and the open lineup sheet. The parameter fixes window size,
// brightness and language, and all three are set before the game opens. Nothing is compared with a
// reference image; a run fails when a step isn't reached or a file can't be written.
struct DmScreenshotCase {
  const char* name;
  QSize size;
  Brightness brightness;
  const char* language;
};

void PrintTo(const DmScreenshotCase& c, std::ostream* os) { *os << c.name; }

class DmGameScreenScreenshotTest : public DmGameScreenTest,
                                   public ::testing::WithParamInterface<DmScreenshotCase> {
 protected:
  // The locale provider goes last, so it is still alive while the base fixture tears down.
  void TearDown() override {
    DmGameScreenTest::TearDown();
    locale.reset();
  }
  // "question" in case narrow_light_en becomes dm_question_narrow_light_en.png. A failed write is
  // not fatal, so the later pictures are still taken.
  void save(const QString& what) {
    const QString dir = QDir::current().filePath(QStringLiteral("screens"));
    QDir().mkpath(dir);
    EXPECT_TRUE(root->grab().save(
        dir + QStringLiteral("/dm_%1_%2.png").arg(what, QString::fromLatin1(GetParam().name))));
  }
  std::unique_ptr<AppLocaleProvider> locale;
};

TEST_P(DmGameScreenScreenshotTest, PowerPlayEndAndLineupSheet) {
  const DmScreenshotCase& c = GetParam();
  // The loader captures its own copy of the code and the saver does nothing, so no stored setting
  // can change the language.
  locale = std::make_unique<AppLocaleProvider>(LocaleStorageFns{
      .loadLocale = [code = QString::fromLatin1(c.language)] { return code; },
      .saveLocale = [](const QString&) {}});
  locale->loadLocale();
  theme.apply(c.brightness);
  root->resize(c.size);
  settle();
  storeEnds({score(1, 0, 1), score(2, 0, 2)}, 0);  // red holds the hammer in end 3
  openDm();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(powerPlayAsked()); }));
  save(QStringLiteral("question"));
  // The label comes from the current strings, so the same step works in both languages.
  answerPowerPlay(AppLocale::s().rightSide());
  for (int shot = 1; shot <= 3; ++shot) recordDmDelivery(shot);
  // Delivery 4 is dragged into the house but not recorded.
  dragDm(activeDmStone(), geometry().toPixels(0.9, 0.4));
  settle();
  save(QStringLiteral("powerplay"));

  auto* top = qobject_cast<CompactTopBar*>(screen->topBar());
  click(top->substitutionButton());
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(popup() != nullptr && popup()->name() == QStringLiteral("dmSubstitutionSheet")); }));
  auto* sheet = popup()->view()->findChild<SubstitutionSheet*>();
  QTest::mouseClick(sheet->pairs()->swapToggle(QStringLiteral("red")), Qt::LeftButton);
  QTest::qWait(350);
  settle();
  save(QStringLiteral("lineup"));
}

// Each name ends up in both the test name and the file names, so it must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shots, DmGameScreenScreenshotTest,
    ::testing::Values(DmScreenshotCase{"narrow_light_en", {390, 844}, Brightness::light, "en"},
                      DmScreenshotCase{"narrow_dark_ru", {390, 844}, Brightness::dark, "ru"},
                      DmScreenshotCase{"narrow_light_ru", {390, 844}, Brightness::light, "ru"},
                      DmScreenshotCase{"narrow_dark_en", {390, 844}, Brightness::dark, "en"},
                      DmScreenshotCase{"wide_light_en", {1440, 900}, Brightness::light, "en"},
                      DmScreenshotCase{"wide_dark_ru", {1440, 900}, Brightness::dark, "ru"},
                      DmScreenshotCase{"wide_light_ru", {1440, 900}, Brightness::light, "ru"},
                      DmScreenshotCase{"wide_dark_en", {1440, 900}, Brightness::dark, "en"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora::testing
