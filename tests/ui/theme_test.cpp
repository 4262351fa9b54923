/*
 * Checks colours, fonts and icons by the result Qt ends up with: contrast ratios computed from the
 * role tables, palettes read after polishing, font faces as resolved, and pixels counted in
 * rendered icons. Parameterised suites run the colour checks over both brightnesses, and another
 * follows how a widget finds its theme through its window. Themes change application-wide state,
 * so the order in which they are created and destroyed inside a case matters. The last case covers
 * callbacks deferred to after the next frame.
 */
#include "support/test_theme.h"
#include "ui/theme.h"

#include "ui/after_next_frame.h"
#include "ui/icons.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brumora {
namespace {

// Relative luminance as WCAG defines it: each 8-bit channel is scaled to 0..1, linearised, then
// weighted. The weights add up to 1, so black gives 0 and white gives 1. Very dark channels take
// the linear branch: 10 / 255 = 0.0392 does, 11 / 255 = 0.0431 already takes the power curve.
// Alpha is ignored, so the result only holds for opaque colours.
double luminance(QRgb rgb) {
  auto channel = [](int v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The WCAG contrast ratio. The lighter colour always goes on top, so the argument order does not
// matter. Equal colours give 1, and black with white gives 1.05 / 0.05 = 21.
double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The roles are pointers to members of ColorRoles rather than colours, so one case can be read out
// of the light and the dark table alike.
struct PairCase {
  const char* name;
  ColorRole background;
  ColorRole foreground;
};

class ThemeContrast : public ::testing::TestWithParam<std::tuple<Brightness, PairCase>> {};

// Text roles stay readable on their containers in both generated schemes.
TEST_P(ThemeContrast, TextRoleIsReadableOnItsSurface) {
  const auto& [brightness, pair] = GetParam();
  const ColorRoles& roles = colorRolesFor(brightness);
  // 4.5 is the WCAG AA minimum for text of normal size.
  EXPECT_GE(contrast(roles.*pair.background, roles.*pair.foreground), 4.5) << pair.name;
}

// Combine crosses both brightnesses with every pair, so a pair added here is checked in the light
// and the dark scheme.
INSTANTIATE_TEST_SUITE_P(
    Roles, ThemeContrast,
    ::testing::Combine(
        ::testing::Values(Brightness::light, Brightness::dark),
        ::testing::Values(
            PairCase{"primary", &ColorRoles::primary, &ColorRoles::onPrimary},
            PairCase{"primaryContainer", &ColorRoles::primaryContainer,
                     &ColorRoles::onPrimaryContainer},
            PairCase{"error", &ColorRoles::error, &ColorRoles::onError},
            PairCase{"surface", &ColorRoles::surface, &ColorRoles::onSurface},
            PairCase{"surfaceVariant", &ColorRoles::surfaceContainerHigh,
                     &ColorRoles::onSurfaceVariant},
            PairCase{"inverse", &ColorRoles::inverseSurface, &ColorRoles::inverseOnSurface},
            // Secondary text wherever the kit sets it: pages, cards, sheets, dialogs, the bar.
            PairCase{"variantOnSurface", &ColorRoles::surface, &ColorRoles::onSurfaceVariant},
            PairCase{"variantOnContainerLow", &ColorRoles::surfaceContainerLow,
                     &ColorRoles::onSurfaceVariant},
            PairCase{"variantOnContainer", &ColorRoles::surfaceContainer,
                     &ColorRoles::onSurfaceVariant},
            PairCase{"variantOnContainerHighest", &ColorRoles::surfaceContainerHighest,
                     &ColorRoles::onSurfaceVariant},
            PairCase{"bodyOnContainer", &ColorRoles::surfaceContainer, &ColorRoles::onSurface},
            PairCase{"bodyOnContainerHighest", &ColorRoles::surfaceContainerHighest,
                     &ColorRoles::onSurface},
            PairCase{"primaryTextOnSurface", &ColorRoles::surface, &ColorRoles::primary},
            PairCase{"primaryTextOnContainerHigh", &ColorRoles::surfaceContainerHigh,
                     &ColorRoles::primary},
            PairCase{"errorTextOnSurface", &ColorRoles::surface, &ColorRoles::error},
            PairCase{"secondaryContainer", &ColorRoles::secondaryContainer,
                     &ColorRoles::onSecondaryContainer},
            PairCase{"snackBarAction", &ColorRoles::inverseSurface, &ColorRoles::inversePrimary})),
    [](const auto& info) {
      // GoogleTest needs unique names made of letters, digits and underscores. The prefix keeps
      // the two runs of a pair apart, as in "light_primary" and "dark_primary".
      return std::string(std::get<0>(info.param) == Brightness::dark ? "dark_" : "light_") +
             std::get<1>(info.param).name;
    });

struct TextRoleCase {
  const char* name;
  const char* textRole;  // the label's "textRole" property; none for body text
  ColorRole expected;
};

class ThemeTextRole : public ::testing::TestWithParam<std::tuple<Brightness, TextRoleCase>> {};

// What a label really paints with, after the style sheet: exactly its role, never a blend.
TEST_P(ThemeTextRole, LabelPaintsInItsRoleExactly) {
  const auto& [brightness, c] = GetParam();
  TestTheme theme(brightness);
  QLabel label(QStringLiteral("Text"));
  // Set before the label is polished: style sheet rules that select on a property are matched at
  // polish time, and a later change would not restyle the label by itself.
  if (c.textRole != nullptr) label.setProperty("textRole", QString::fromLatin1(c.textRole));
  // The label is never shown, so polishing has to be forced; until then its palette lacks the
  // style sheet's colour.
  label.ensurePolished();
  const QColor painted = label.palette().color(label.foregroundRole());
  // Compared with alpha included, so a half-transparent version of the right colour fails as well.
  EXPECT_EQ(painted.name(QColor::HexArgb), QColor(colorRolesFor(brightness).*c.expected).name(QColor::HexArgb));
}

TEST(AppTheme, LineEditPlaceholderIsTheVariantRoleInBothThemes) {
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    TestTheme theme(brightness);
    QLineEdit edit;
    edit.setPlaceholderText(QStringLiteral("Find a team"));
    edit.ensurePolished();
    EXPECT_EQ(edit.palette().color(QPalette::PlaceholderText).name(QColor::HexArgb),
              QColor(colorRolesFor(brightness).onSurfaceVariant).name(QColor::HexArgb));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roles, ThemeTextRole,
    ::testing::Combine(::testing::Values(Brightness::light, Brightness::dark),
                       ::testing::Values(TextRoleCase{"body", nullptr, &ColorRoles::onSurface},
                                         TextRoleCase{"variant", "variant", &ColorRoles::onSurfaceVariant},
                                         TextRoleCase{"primary", "primary", &ColorRoles::primary},
                                         TextRoleCase{"error", "error", &ColorRoles::error},
                                         TextRoleCase{"inverse", "inverse", &ColorRoles::inverseOnSurface})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == Brightness::dark ? "dark_" : "light_") +
             std::get<1>(info.param).name;
    });

TEST(AppTheme, OneFontFamilyWithEveryWeightUpToBlack) {
  // Fatal on purpose: without the family Qt substitutes another font, and the checks below would
  // fail without naming the cause.
  ASSERT_TRUE(appFontFamilyInstalled()) << kAppFontFamily << " (scripts/install-deps.sh)";
  TestTheme theme(Brightness::light);
  for (TextStyle style : {TextStyle::headlineSmall, TextStyle::bodyMedium, TextStyle::labelLarge}) {
    // QFontInfo reports the font that was matched, while the QFont itself would only repeat the
    // family asked for.
    EXPECT_EQ(QFontInfo(appFont(style)).family(), QString::fromLatin1(kAppFontFamily));
  }
  // Each weight the screens use resolves to a face of its own weight, not a synthesised one.
  for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::Bold, QFont::Black}) {
    QFont font = appFont(TextStyle::bodyLarge);
    font.setWeight(weight);
    // QRawFont stands for the physical face behind the request, so its weight comes from the font
    // that was loaded and not from the setWeight call above.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QString::fromLatin1(kAppFontFamily));
    EXPECT_EQ(raw.weight(), weight) << "weight " << weight;
  }
  EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(kAppFontFamily));
}

// Follows one theme through dark, dark again and light, checking the application palette, the
// style sheet and the lookup through a window. Three calls to apply must give two signals, since
// the repeated dark changes nothing.
TEST(AppTheme, ApplyingABrightnessSwitchesPaletteAndRoles) {
  AppTheme theme;
  QWidget window;
  AppTheme::setOn(&window, &theme);
  std::vector<Brightness> told;
  QObject::connect(&theme, &AppTheme::changed, [&told](Brightness b) { told.push_back(b); });
  theme.apply(Brightness::dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), kDarkColorRoles.surface);
  EXPECT_EQ(themeColor(&window, &ColorRoles::primary).rgb(), kDarkColorRoles.primary);
  EXPECT_TRUE(isDarkTheme(&window));
  // QColor::name() gives the "#rrggbb" form, so this finds the dark primary colour written out in
  // the style sheet text.
  EXPECT_TRUE(qApp->styleSheet().contains(QColor(kDarkColorRoles.primary).name()));
  theme.apply(Brightness::dark);
  theme.apply(Brightness::light);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), kLightColorRoles.surface);
  // Half opacity on the 0..255 scale is 127.5, which rounds to 128.
  EXPECT_EQ(themeColor(&window, &ColorRoles::primary, 0.5).alpha(), 128);
  EXPECT_EQ(told, (std::vector<Brightness>{Brightness::dark, Brightness::light})) << "told of switches only";
}

// Where the widget under test stands: inside the themed window, in a second window owned by it, in
// an owned window with a theme of its own, in no themed window, or inside the window once its
// theme is destroyed.
enum class Place { inWindow, ownedWindow, ownTheme, alone, themeGone };

struct ThemeLookupCase {
  const char* name;
  Place place;
  Brightness expected;
};

class ThemeLookup : public ::testing::TestWithParam<ThemeLookupCase> {};

// A widget paints in the theme set on its window, or on the window that window belongs to; a
// widget in no themed window in the theme applied to the application (the dark one, applied
// last), light once no theme is applied.
TEST_P(ThemeLookup, AWidgetFindsTheThemeOfItsWindow) {
  const ThemeLookupCase& c = GetParam();
  TestTheme light(Brightness::light);
  // Created after the light theme, so dark is the one applied last, which is what the "alone" case
  // expects to find. It is held by pointer because the "themeGone" case has to destroy it halfway
  // through.
  auto dark = std::make_unique<TestTheme>(Brightness::dark);
  QWidget window;
  dark->on(window);
  auto* page = new QWidget(&window);
  auto* label = new QLabel(page);
  // With Qt::Window the dialog is a top-level window in spite of its parent, so a lookup that
  // stops at the nearest window would miss the theme set on its owner.
  auto* dialog = new QWidget(&window, Qt::Window);
  auto* inDialog = new QLabel(dialog);
  auto* other = new QWidget(&window, Qt::Window);
  // A theme set directly on the owned window wins over the dark one of its owner.
  light.on(*other);
  auto* inOther = new QLabel(other);
  QLabel alone;
  const QWidget* widget = nullptr;
  switch (c.place) {
    case Place::inWindow: widget = label; break;
    case Place::ownedWindow: widget = inDialog; break;
    case Place::ownTheme: widget = inOther; break;
    case Place::alone: widget = &alone; break;
    case Place::themeGone:
      // The window outlives its theme here, so the lookup must not return the destroyed one.
      dark.reset();
      widget = label;
      break;
  }
  EXPECT_EQ(AppTheme::of(widget).brightness(), c.expected);
  EXPECT_EQ(themeColor(widget, &ColorRoles::surface).rgb(), colorRolesFor(c.expected).surface);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ThemeLookup,
    ::testing::Values(ThemeLookupCase{"in_the_window", Place::inWindow, Brightness::dark},
                      ThemeLookupCase{"in_a_window_it_owns", Place::ownedWindow, Brightness::dark},
                      ThemeLookupCase{"in_an_owned_window_with_its_own_theme", Place::ownTheme, Brightness::light},
                      ThemeLookupCase{"alone", Place::alone, Brightness::dark},
                      ThemeLookupCase{"after_its_theme_has_gone", Place::themeGone, Brightness::light}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Icons, BundledMaterialFontDrawsNamedIcons) {
  EXPECT_NE(materialGlyph(QStringLiteral("close")), 0u);
  // Glyph 0 is the answer for an unknown name, so callers can test for it.
  EXPECT_EQ(materialGlyph(QStringLiteral("no_such_icon_name")), 0u);
  const QIcon icon = materialIcon(QStringLiteral("delete"), &ColorRoles::error);
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(24, 24).toImage();
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
  EXPECT_GT(inked, 40);  // a glyph, not a missing-character box or nothing
  // At most half of the 576 pixels, that is fewer than 288: a solid block would go over.
  EXPECT_LT(inked, 24 * 24 / 2);
}

// Renders an icon at 48 by 48 and counts the pixels that are more than half opaque. Counts can be
// compared with each other because the size and the threshold stay the same; they do not compare
// with the 24-pixel count above.
int inkedPixels(const QIcon& icon) {
  const QImage image = icon.pixmap(48, 48).toImage();
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
  return inked;
}

// The outlined font draws the same names as the filled one, as outlines: less ink, never a
// missing glyph.
TEST(Icons, OutlinedStyleDrawsTheSameNamesAsOutlines) {
  for (const char* name : {"home", "edit", "people", "settings", "delete"}) {
    const QString n = QString::fromLatin1(name);
    const int filled = inkedPixels(materialIcon(n, &ColorRoles::onSurface, IconStyle::filled));
    const int outlined = inkedPixels(materialIcon(n, &ColorRoles::onSurface, IconStyle::outlined));
    EXPECT_GT(outlined, 60) << name;
    EXPECT_LT(outlined, filled) << name;
  }
  // The two styles must resolve to different families; if one fell back on the other's font, both
  // would draw the same shapes.
  EXPECT_NE(QFontInfo(materialIconFont(24, IconStyle::outlined)).family(),
            QFontInfo(materialIconFont(24, IconStyle::filled)).family());
}

TEST(AfterNextFrame, RunsAfterQueuedEventsAndSkipsDeadContext) {
  QObject alive;
  auto* dead = new QObject();
  int ran = 0, deadRan = 0;
  afterNextFrame(&alive, [&] { ++ran; });
  afterNextFrame(dead, [&] { ++deadRan; });
  // Nothing may run inside the call itself, only once the event loop turns.
  EXPECT_EQ(ran, 0);
  // Deleted while its callback is still waiting, so the callback must be dropped and not run
  // against a dead context.
  delete dead;
  test::settle();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(deadRan, 0);
}

}  // namespace
}  // namespace brumora
