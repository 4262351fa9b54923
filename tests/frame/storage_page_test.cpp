// The page shown instead of the root when the stored data cannot be opened or was set aside.
#include "frame/storage_page.h"
#include "l10n/app_strings.h"
#include "support/test_theme.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// The actions add to the callers' counters through raw pointers, so both integers must outlive any
// page built from these options; the tests declare them before the page for that reason.
StoragePage::Options unavailable(const AppStrings& s, int* retries, int* quits) {
  return {.title = s.storageUnavailableTitle(),
          .body = s.storageUnavailableBody(),
          .detail = QStringLiteral("Cannot read /home/coach/.config/brumora/preferences.json: "
                                   "Permission denied"),
          .primaryLabel = s.storageRetry(),
          .onPrimary = [retries] { ++*retries; },
          .secondaryLabel = s.storageQuit(),
          .onSecondary = [quits] { ++*quits; }};
}

TEST(StoragePageTest, ButtonsRunTheirActionsAndTheDetailCanBeCopied) {
  int retries = 0;
  int quits = 0;
  StoragePage page(unavailable(AppStrings::english(), &retries, &quits));
  page.resize(600, 500);
  page.show();
  // A page built without a secondary label has a null button here, so the test stops before the
  // dereferences below.
  ASSERT_NE(page.secondaryButton(), nullptr);
  EXPECT_EQ(page.primaryButton()->text(), "Try again");
  EXPECT_EQ(page.secondaryButton()->text(), "Quit");
  // QTest delivers the click before it returns, so the counters can be read at once. Had both
  // buttons run the same action, one counter would be 2 and the other 0.
  QTest::mouseClick(page.primaryButton(), Qt::LeftButton);
  QTest::mouseClick(page.secondaryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(page.detailText().contains("preferences.json"));
  // The lookup goes by object name as well as type, so renaming the widget inside the page makes
  // this null.
  const auto* detail = page.findChild<QTextEdit*>("storageDetail");
  ASSERT_NE(detail, nullptr);
  EXPECT_TRUE(detail->isReadOnly());
  EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);

  // With no secondary label or action given, the page offers its primary button alone.
  StoragePage notice({.title = "t", .body = "b", .detail = "copy", .primaryLabel = "Continue"});
  EXPECT_EQ(notice.secondaryButton(), nullptr);
}

// build/tests/frame/screens/storage_*.png: the three pages, both themes and languages, narrow and wide.
TEST(StoragePageGallery, RendersEveryPage) {
  const QString out = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(out);
  // Both actions may share one counter because nothing is clicked in the gallery.
  int ignored = 0;
  for (const char* lang : {"ru", "en"}) {
    // Wrapping the literal in QByteArray compares the characters; two plain char pointers would be
    // compared by address.
    const AppStrings s = QByteArray(lang) == "en" ? AppStrings::english() : AppStrings::russian();
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      TestTheme theme(b);
      QWidget window;
      theme.on(window);
      for (const QSize size : {QSize(360, 640), QSize(900, 600)}) {
        // The two strings fill %1 and %2 in one call and the width then fills %3: English, dark
        // and 900x600 give "en_dark_900". Only the width enters the name, so two sizes of equal
        // width would overwrite each other's images.
        const QString suffix = QStringLiteral("%1_%2_%3")
                                   .arg(QLatin1String(lang),
                                        b == Brightness::dark ? QStringLiteral("dark")
                                                              : QStringLiteral("light"))
                                   .arg(size.width());
        StoragePage error(unavailable(s, &ignored, &ignored), &window);
        // No layout places the page in the window, so it gets its size by hand before grab()
        // renders it, without being shown.
        error.resize(size);
        error.grab().save(out + QStringLiteral("/storage_unavailable_%1.png").arg(suffix));
        StoragePage notice({.title = s.preferencesDamagedTitle(),
                            .body = s.preferencesDamagedBody(),
                            .detail = QStringLiteral("/home/coach/.config/brumora/"
                                                     "preferences.json.damaged-20261214120000"),
                            .primaryLabel = s.storageContinue()},
                           &window);
        notice.resize(size);
        notice.grab().save(out + QStringLiteral("/storage_damaged_%1.png").arg(suffix));
        StoragePage readOnly({.title = s.dataFolderReadOnlyTitle(),
                              .body = s.dataFolderReadOnlyBody(),
                              .detail = QStringLiteral("/home/coach/.local/share/brumora: Permission denied"),
                              .primaryLabel = s.storageContinue()},
                             &window);
        readOnly.resize(size);
        readOnly.grab().save(out + QStringLiteral("/storage_read_only_%1.png").arg(suffix));
      }
    }
  }
  // This name belongs to the last pass of the three loops (en, dark, 900), so it has to follow any
  // change to the suffix or the sizes.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/storage_damaged_en_dark_900.png")));
}

}  // namespace
}  // namespace brumora
