/*
 * Drives the share sheet as a user would: a share is started, a choice is clicked on the page it
 * opens, and only then is the task waited for, since it stays pending until the sheet is answered.
 * The first fixture puts fakes in place of the file dialogs and the launcher and checks what they
 * were asked, the files, the clipboard and the snack bar. The second opens Qt's own save dialog in
 * two languages and two themes and reads its columns, widths and pixels.
 */
#include "widgets/share_sheet.h"

#include "l10n/app_locale_provider.h"
#include "l10n/qt_translations.h"
#include "platform/fake_clock.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "support/test_theme.h"
#include "support/event_loop.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// True when the share failed with ShareError.
QCoro::Task<bool> failsWithShareError(QCoro::Task<> share) {
  // Awaiting the task rethrows what the share threw. Any other exception passes through to whoever
  // waits for this one.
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
    // This switch is not part of the fixture, so the destructor turns motion on again for the
    // tests that follow.
    motion::setAnimationsEnabled(false);
    theme.on(root);
    // Loads "en", which is why the tests look for the English labels.
    locale.loadLocale();
    root.resize(800, 600);
    // The page beneath the sheet. While it is the only one, the navigator's canPop() is false.
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("summary"))));
    root.show();
    exportFile = dir.filePath(QStringLiteral("match_A_vs_B_1.json"));
    // Closed when the constructor ends, so the contents are on disk before a test body shares the
    // file.
    QFile f(exportFile);
    // An ASSERT returns from its function and cannot be used in a constructor.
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
  // Finds the button by its visible label in the topmost route, so the share must have been
  // started first. It leaves the loop right after the click, because the click can close the sheet
  // and take the other listed buttons with it.
  void choose(const QString& label) {
    for (auto* b : root.navigator().currentRoute()->view()->findChildren<QPushButton*>()) {
      if (b->text() == label) {
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no choice " << label.toStdString();
  }

  // Members are built in this order, and the share service's constructor takes the navigator,
  // dialogs, launcher and snack bars, so it has to come after their owners.
  FakeClock clock;
  TestTheme theme{Brightness::light};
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
  // Set before the choice is clicked, since the dialog is asked as a result of that click.
  dialogs.saveAnswer = target;
  auto task = shareExport();
  choose(QStringLiteral("Save as…"));
  // Runs the event loop until the share has ended; only then can the copy be read.
  QCoro::waitFor(task);
  ASSERT_EQ(dialogs.asked.size(), 1);
  EXPECT_EQ(dialogs.asked[0].suggestedName, QStringLiteral("match_A_vs_B_1.json"));
  // The filter follows from the MIME type: application/json gives this one, while a plain text is
  // offered as *.txt.
  EXPECT_EQ(dialogs.asked[0].nameFilters, QStringList{QStringLiteral("JSON (*.json)")});
  QFile copy(target);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("{\"version\":2}"));
}

TEST_F(ShareSheetTest, OpenFolderAsksTheDesktopForTheFilesFolder) {
  auto task = shareExport();
  choose(QStringLiteral("Open folder"));
  QCoro::waitFor(task);
  ASSERT_EQ(launcher.launched.size(), 1);
  // The folder that holds the file is launched, not the file itself.
  EXPECT_EQ(launcher.launched[0], QUrl::fromLocalFile(dir.path()));
}

TEST_F(ShareSheetTest, CopyTextPutsTheTextOnTheClipboard) {
  auto task = shareExport();
  // Nothing is showing yet, so the message read after the choice comes from this copy.
  EXPECT_FALSE(root.snackBars().isShowingSnackBar());
  choose(QStringLiteral("Copy text"));
  QCoro::waitFor(task);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A 5 : 4 B"));
  EXPECT_EQ(root.snackBars().currentMessage(), QStringLiteral("Copied")) << "the copy is confirmed";
  // build/tests/widgets/share_sheet_copied.png
  QCoreApplication::processEvents();
  // A picture to look at, written beside the test program; whether it was saved is not checked.
  root.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("share_sheet_copied.png")));
}

TEST_F(ShareSheetTest, CopyingAPlainTextIsConfirmedAndSavingItIsNot) {
  auto copied = share.shareText({.text = QStringLiteral("Fire 5 : 4 Ice"), .subject = QStringLiteral("Summary")});
  choose(QStringLiteral("Copy text"));
  QCoro::waitFor(copied);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Fire 5 : 4 Ice"));
  EXPECT_EQ(root.snackBars().currentMessage(), QStringLiteral("Copied"));
  // Clears the first message, or the check after saving would still find it.
  root.snackBars().clearSnackBars();

  auto saved = share.shareText({.text = QStringLiteral("Fire 5 : 4 Ice")});
  choose(QStringLiteral("Save as…"));  // cancelled in the dialog
  QCoro::waitFor(saved);
  EXPECT_FALSE(root.snackBars().isShowingSnackBar());
  // One request in all: copying the text asked for no dialog.
  ASSERT_EQ(dialogs.asked.size(), 1);
  EXPECT_EQ(dialogs.asked[0].nameFilters, QStringList{QStringLiteral("Text files (*.txt)")});
}

TEST_F(ShareSheetTest, DismissedSheetOrCancelledDialogDoesNothing) {
  auto dismissed = shareExport();
  QTest::keyClick(root.navigator().currentRoute()->view(), Qt::Key_Escape);
  QCoro::waitFor(dismissed);
  auto cancelled = shareExport();
  choose(QStringLiteral("Save as…"));
  QCoro::waitFor(cancelled);
  EXPECT_TRUE(launcher.launched.isEmpty());
  // The exported file is still the only one in the folder, so the cancelled dialog wrote nothing.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ShareSheetTest, MissingFileIsAnErrorBeforeAnySheet) {
  QFile::remove(exportFile);
  EXPECT_TRUE(QCoro::waitFor(failsWithShareError(shareExport())));
  // A sheet that had been pushed would leave a second page to pop.
  EXPECT_FALSE(root.navigator().canPop());
}

// Qt's own save dialog, as "Save as…" opens it where no native one stands in: the interface's
// language and locale, a filter a person reads, the name completions on the theme's ground.
struct SaveAsCase {
  const char* name;
  const char* language;
  Brightness brightness;
  // Label of the button to click on the sheet, in the interface's language.
  const char* saveAs;
  const char* folderType;
  // The dialog's date column for a file last changed on 5 March 2026 at 18:45.
  const char* modified;
  // Gives the expected text of the size column, which is computed rather than written out in the
  // table.
  QLocale locale;
};

void PrintTo(const SaveAsCase& c, std::ostream* os) { *os << c.name; }

class SaveAsDialogTest : public ::testing::TestWithParam<SaveAsCase> {
 protected:
  // The file dialogs get a function rather than a locale: it reads the provider whenever it is
  // called, so after loadLocale() below it answers with the case's language.
  SaveAsDialogTest()
      : root(clock),
        locale({.loadLocale = [] { return QString::fromLatin1(GetParam().language); },
                .saveLocale = [](const QString&) {}}),
        qt(locale),
        fileDialogs(&root, [this] { return locale.locale().qtLocale(); }),
        share(root.navigator(), fileDialogs, launcher, &root.snackBars()) {
    motion::setAnimationsEnabled(false);
    theme.on(root);
    theme.apply(GetParam().brightness);
    locale.loadLocale();
    root.resize(1280, 800);
    root.navigator().push(std::make_unique<PageRoute>(new QLabel(QStringLiteral("summary"))));
    root.show();
  }
  ~SaveAsDialogTest() override {
    motion::setAnimationsEnabled(true);
  }

  // The order matters here too: the translations take the locale, the file dialogs take the root,
  // and the share service takes the dialogs.
  FakeClock clock;
  TestTheme theme;
  AppRoot root;
  AppLocaleProvider locale;
  QtTranslations qt;
  NativeFileDialogs fileDialogs;
  FakeUrlLauncher launcher;
  DesktopShareService share;
  QTemporaryDir dir;
};

TEST_P(SaveAsDialogTest, SpeaksTheInterfaceLanguageAndWearsTheTheme) {
  const SaveAsCase& c = GetParam();
  // Serves two checks: its row shows the folder type, and its name is what the typed "Ma"
  // completes to.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Matches")));
  const QString exportFile = dir.filePath(QStringLiteral("match_A_vs_B_1.json"));
  {
    QFile f(exportFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
  }
  const QString earlier = dir.filePath(QStringLiteral("earlier_match.json"));
  {
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two bytes, the size that the size column is compared with below.
    f.write("{}");
    // Closing writes out the buffered bytes, which would otherwise touch the modification time
    // after it was set. The file is opened again because setFileTime() needs an open file, and for
    // reading only, so that nothing more is written.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(18, 45)),
                              QFileDevice::FileModificationTime));
  }
  // A default-built QLocale copies the current default, kept here to compare with once the dialog
  // has closed.
  const QLocale before;

  auto task = share.shareFile({.path = exportFile, .mimeType = QStringLiteral("application/json")});
  for (auto* b : root.navigator().currentRoute()->view()->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(c.saveAs)) QTest::mouseClick(b, Qt::LeftButton);
  }
  QFileDialog* dialog = nullptr;
  // The dialog appears while events are handled, so it is looked up anew on each try, and the last
  // try leaves it in the variable.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>((dialog = root.findChild<QFileDialog*>()) != nullptr); }));
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
  // Shows the temporary folder, where the entries made above are listed.
  dialog->setDirectory(dir.path());

  // The folder's type and date in the interface's language and locale.
  auto* files = dialog->findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  // The rows on screen come through this proxy, so indexes of the file system model must be mapped
  // before their texts are read.
  QAbstractProxyModel* shown = dialog->proxyModel();
  ASSERT_NE(shown, nullptr);
  const QModelIndex folder = files->index(dir.filePath(QStringLiteral("Matches")));
  const QModelIndex file = files->index(earlier);
  // The file system model reads folders in the background, so both rows may come a little later.
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(shown->mapFromSource(folder).isValid() && shown->mapFromSource(file).isValid()); }));
  // The columns are name, size, type and date, counted from 0: 2 is the type here, 3 and 1 below
  // are the date and the size.
  EXPECT_EQ(shown->mapFromSource(folder).siblingAtColumn(2).data().toString(),
            QString::fromUtf8(c.folderType));
  const QModelIndex row = shown->mapFromSource(file);
  EXPECT_EQ(row.siblingAtColumn(3).data().toString(), QString::fromUtf8(c.modified));
  EXPECT_EQ(row.siblingAtColumn(1).data().toString(), c.locale.formattedDataSize(2));

  // Every place of the side bar whole.
  auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
  ASSERT_NE(places, nullptr);
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(dialog->isVisible()); }));
  // The column's size hint is that of its widest entry; a viewport at least as wide cuts none off.
  EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));

  // The name completions on the ground of the theme, with its text colour.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  // Takes out the suggested name, so that "Ma" alone is completed.
  name->clear();
  name->setFocus();
  QTest::keyClicks(name, QStringLiteral("Ma"));
  ASSERT_NE(name->completer(), nullptr);
  QAbstractItemView* completions = name->completer()->popup();
  ASSERT_TRUE(::brumora::test::waitUntil([&] { return static_cast<bool>(completions->isVisible()); }));
  const QImage popupImage = completions->grab().toImage();
  // A point near the right edge at half height, clear of the names, which start at the left: in a
  // popup of 300 by 40 pixels it is (292, 20).
  const QColor ground = popupImage.pixelColor(popupImage.width() - 8, popupImage.height() / 2);
  EXPECT_EQ(ground, QApplication::palette().color(QPalette::Base)) << ground.name().toStdString();
  EXPECT_EQ(completions->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));

  // build/tests/widgets/save_as_<language>_<theme>.png and save_as_completions_*.png
  const QString out = QCoreApplication::applicationDirPath();
  popupImage.save(out + QStringLiteral("/save_as_completions_%1.png").arg(QLatin1String(c.name)));
  // The popup is closed and the field emptied, then events run for 50 ms, so the picture shows the
  // dialog repainted without them.
  name->completer()->popup()->hide();
  name->clear();
  QTest::qWait(50);
  dialog->grab().save(out + QStringLiteral("/save_as_%1.png").arg(QLatin1String(c.name)));

  // Cancels the dialog; the share waits for its answer, and the wait below would not end without
  // one.
  dialog->reject();
  QCoro::waitFor(task);
  EXPECT_EQ(QLocale(), before) << "the interface's locale is Qt's default only while the dialog is open";
}

// Each language runs on both grounds with the same expected texts. The case name ends both the
// test's name and the picture files' names, so it must be unique and made of letters, digits and
// underscores: ru_dark gives save_as_ru_dark.png.
INSTANTIATE_TEST_SUITE_P(
    Languages, SaveAsDialogTest,
    ::testing::Values(
        SaveAsCase{"ru_light", "ru", Brightness::light, "Сохранить как…", "Папка", "05.03.2026 18:45",
                   QLocale(QLocale::Russian, QLocale::Russia)},
        SaveAsCase{"ru_dark", "ru", Brightness::dark, "Сохранить как…", "Папка", "05.03.2026 18:45",
                   QLocale(QLocale::Russian, QLocale::Russia)},
        SaveAsCase{"en_light", "en", Brightness::light, "Save as…", "Folder", "3/5/26 6:45 PM",
                   QLocale(QLocale::English, QLocale::UnitedStates)},
        SaveAsCase{"en_dark", "en", Brightness::dark, "Save as…", "Folder", "3/5/26 6:45 PM",
                   QLocale(QLocale::English, QLocale::UnitedStates)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brumora
