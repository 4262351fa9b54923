// The account card says, once and plainly, when the credential store does not keep the sign-in.

#include "settings_world.h"
#include "support/scripted_credentials.h"

#include "l10n/app_strings.h"

#include <QLabel>

namespace brumora {
namespace {

using settings_test::SettingsWorld;

// The visible labels of `root` that show `text`.
int shownTimes(QWidget* root, const QString& text) {
  int times = 0;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && label->text() == text) ++times;
  }
  return times;
}

struct NoteCase {
  const char* name;
  CredentialAnswer store;
  bool said;
};

class SessionNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(SessionNote, ShowsOnlyWhileTheSessionLastsForThisRun) {
  const NoteCase& c = GetParam();
  SettingsWorld world(true, QStringLiteral("en"), test::keychainOver(c.store));
  SettingsScreen* screen = world.openChecked();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->profile().has_value());
  EXPECT_EQ(screen->notRememberedNote()->isVisibleTo(screen), c.said);
  EXPECT_EQ(shownTimes(screen, AppStrings::english().sessionNotRemembered()), c.said ? 1 : 0);
  // Never told as a failure.
  EXPECT_FALSE(screen->warningStrip()->isVisibleTo(screen));
}

INSTANTIATE_TEST_SUITE_P(Stores, SessionNote,
                         ::testing::Values(NoteCase{"KeptByTheStore", CredentialAnswer::ok, false},
                                           NoteCase{"LockedCollection", CredentialAnswer::denied, true},
                                           NoteCase{"NoKeyringService", CredentialAnswer::noBackend, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
