#include "widgets/share_sheet.h"

#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// True when the share failed with ShareError.
QCoro::Task<bool> failsWithShareError(QCoro::Task<> share) {
  try {
    co_await std::move(share);
  } catch (const ShareError&) {
    co_return true;
  }
  co_return false;
}

class ShareSheetTest : public ::testing::Test {
 protected:
  ShareSheetTest()
      : root(clock), locale({.loadLocale = [] { return QStringLiteral("en"); },
                             .saveLocale = [](const QString&) {}}),
        share(root.navigator(), dialogs, launcher, &root.snackBars()) {
    motion::setAnimationsEnabled(false);
    AppTheme::instance().apply(Brightness::light);
    locale.loadLocale();
    root.resize(800, 600);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("summary"))));
    root.show();
    exportFile = dir.filePath(QStringLiteral("match_A_vs_B_1.json"));
    QFile f(exportFile);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"version\":2}");
  }
  ~ShareSheetTest() override { motion::setAnimationsEnabled(true); }

  QCoro::Task<> shareExport() {
    return share.shareFile({.path = exportFile,
                            .mimeType = QStringLiteral("application/json"),
                            .subject = QStringLiteral("A vs B"),
                            .text = QStringLiteral("A 5 : 4 B")});
  }
  void choose(const QString& label) {
    for (auto* b : root.navigator().currentRoute()->view()->findChildren<QPushButton*>()) {
      if (b->text() == label) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no choice " << label.toStdString();
  }

  FakeClock clock;
  AppRoot root;
  AppLocaleProvider locale;
  FakeFileDialogs dialogs;
  FakeUrlLauncher launcher;
  DesktopShareService share;
  QTemporaryDir dir;
  QString exportFile;
};

TEST_F(ShareSheetTest, SaveAsCopiesTheFileWhereTheUserChose) {
  const QString target = dir.filePath(QStringLiteral("copy.json"));
  dialogs.saveAnswer = target;
  auto task = shareExport();
  choose(QStringLiteral("Save as…"));
  QCoro::waitFor(task);
  ASSERT_EQ(dialogs.asked.size(), 1);
  EXPECT_EQ(dialogs.asked[0].suggestedName, QStringLiteral("match_A_vs_B_1.json"));
  QFile copy(target);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("{\"version\":2}"));
}

TEST_F(ShareSheetTest, OpenFolderAsksTheDesktopForTheFilesFolder) {
  auto task = shareExport();
  choose(QStringLiteral("Open folder"));
  QCoro::waitFor(task);
  ASSERT_EQ(launcher.launched.size(), 1);
  EXPECT_EQ(launcher.launched[0], QUrl::fromLocalFile(dir.path()));
}

TEST_F(ShareSheetTest, CopyTextPutsTheTextOnTheClipboard) {
  auto task = shareExport();
  EXPECT_FALSE(root.snackBars().isShowingSnackBar());
  choose(QStringLiteral("Copy text"));
  QCoro::waitFor(task);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A 5 : 4 B"));
  EXPECT_EQ(root.snackBars().currentMessage(), QStringLiteral("Copied")) << "the copy is confirmed";
  // build/tests/widgets/share_sheet_copied.png
  QCoreApplication::processEvents();
  root.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("share_sheet_copied.png")));
}

TEST_F(ShareSheetTest, CopyingAPlainTextIsConfirmedAndSavingItIsNot) {
  auto copied = share.shareText({.text = QStringLiteral("Fire 5 : 4 Ice"), .subject = QStringLiteral("Summary")});
  choose(QStringLiteral("Copy text"));
  QCoro::waitFor(copied);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fire 5 : 4 Ice"));
  EXPECT_EQ(root.snackBars().currentMessage(), QStringLiteral("Copied"));
  root.snackBars().clearSnackBars();

  auto saved = share.shareText({.text = QStringLiteral("Fire 5 : 4 Ice")});
  choose(QStringLiteral("Save as…"));  // cancelled in the dialog
  QCoro::waitFor(saved);
  EXPECT_FALSE(root.snackBars().isShowingSnackBar());
}

TEST_F(ShareSheetTest, DismissedSheetOrCancelledDialogDoesNothing) {
  auto dismissed = shareExport();
  QTest::keyClick(root.navigator().currentRoute()->view(), Qt::Key_Escape);
  QCoro::waitFor(dismissed);
  auto cancelled = shareExport();
  choose(QStringLiteral("Save as…"));
  QCoro::waitFor(cancelled);
  EXPECT_TRUE(launcher.launched.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ShareSheetTest, MissingFileIsAnErrorBeforeAnySheet) {
  QFile::remove(exportFile);
  EXPECT_TRUE(QCoro::waitFor(failsWithShareError(shareExport())));
  EXPECT_FALSE(root.navigator().canPop());
}

}  // namespace
}  // namespace brumora
