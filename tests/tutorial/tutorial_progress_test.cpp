/*
 * Checks that finished lessons are kept as an ordered list without duplicates, and that damaged or
 * unwritable storage does not spoil them. The tests run TutorialProgress over an in-memory store
 * and compare its cached answers with the raw keys, or with a second TutorialProgress built on the
 * same store, so a mark that stayed in memory would be caught.
 */
#include "tutorial/tutorial_progress.h"

#include "services/memory_preferences.h"
#include "storage/preference_store.h"

#include <gtest/gtest.h>

namespace brumora {
namespace {

const QString kDone = QString::fromLatin1(TutorialProgress::kDoneKey);
const QString kOffer = QString::fromLatin1(TutorialProgress::kOfferShownKey);

TEST(TutorialProgress, MarksAreKeptInOrderOnceAndWrittenThrough) {
  test::MemoryPreferences preferences;
  TutorialProgress progress(preferences);
  EXPECT_TRUE(progress.doneIds().isEmpty());
  progress.markDone(QStringLiteral("stones"));
  progress.markDone(QStringLiteral("intro"));
  // The repeated mark must neither add a second entry nor move "stones" behind "intro".
  progress.markDone(QStringLiteral("stones"));
  const QStringList expected{QStringLiteral("stones"), QStringLiteral("intro")};
  EXPECT_EQ(progress.doneIds(), expected);
  EXPECT_EQ(preferences.getStringList(kDone), expected);
  // Another reader of the store (the hub opened right after) sees the marks.
  EXPECT_EQ(TutorialProgress(preferences).loadDone(),
            (QSet<QString>{QStringLiteral("stones"), QStringLiteral("intro")}));
}

TEST(TutorialProgress, ResetKeepsTheOfferFlag) {
  test::MemoryPreferences preferences;
  TutorialProgress progress(preferences);
  EXPECT_FALSE(progress.offerShown());
  progress.markOfferShown();
  progress.markDone(QStringLiteral("intro"));
  progress.reset();
  EXPECT_TRUE(progress.doneIds().isEmpty());
  // The key itself is gone after a reset, not left holding an empty list.
  EXPECT_FALSE(preferences.containsKey(kDone));
  EXPECT_TRUE(progress.offerShown());
  EXPECT_TRUE(TutorialProgress(preferences).offerShown());
}

TEST(TutorialProgress, AFailedWriteLeavesTheCachedMarks) {
  test::MemoryPreferences preferences;
  TutorialProgress progress(preferences);
  progress.markDone(QStringLiteral("intro"));
  preferences.failWrites = true;
  // A write that throws must leave the cache as it was; otherwise doneIds() below would also show
  // "teams", or nothing after the reset.
  EXPECT_THROW(progress.markDone(QStringLiteral("teams")), PreferenceError);
  EXPECT_THROW(progress.reset(), PreferenceError);
  EXPECT_EQ(progress.doneIds(), QStringList{QStringLiteral("intro")});
}

TEST(TutorialProgress, ADamagedListReadsAsEmptyAndIsSetAsideBeforeItIsReplaced) {
  test::MemoryPreferences preferences;
  // A plain string under a key that is read as a string list is what counts as damaged here.
  preferences.values[kDone] = QStringLiteral("intro,teams");
  TutorialProgress progress(preferences);
  EXPECT_TRUE(progress.doneIds().isEmpty());
  progress.markDone(QStringLiteral("stones"));
  EXPECT_EQ(preferences.getStringList(kDone), QStringList{QStringLiteral("stones")});
  EXPECT_EQ(preferences.getString(kDone + QStringLiteral(".damaged")), QStringLiteral("intro,teams"));
}

}  // namespace
}  // namespace brumora
