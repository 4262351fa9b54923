// Renders the UI kit in both themes to PNG files; see README.md.
#include "l10n/app_locale_provider.h"
#include "platform/fake_clock.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "support/event_loop.h"
#include "ui/app_navigator.h"
#include "ui/app_root.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/snack_bar.h"
#include "ui/switch_button.h"
#include "support/test_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/share_sheet.h"
#include "widgets/stone_icon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace brumora;

namespace {

// A null role leaves the property unset and does not store an empty one.
QLabel* label(const QString& text, TextStyle style, const char* role = nullptr) {
  auto* l = new QLabel(text);
  l->setFont(appFont(style));
  if (role != nullptr) l->setProperty("textRole", QString::fromLatin1(role));
  return l;
}

// The colour is passed as a pointer to a ColorRoles member. It names a role and not a fixed
// colour, so the same call serves the light and the dark rendering.
QToolButton* iconButton(const QString& icon) {
  auto* b = new QToolButton();
  b->setIcon(materialIcon(icon, &ColorRoles::onSurfaceVariant));
  b->setIconSize({24, 24});
  return b;
}

// Returned without a parent; the layout it is added to hands it to the page, which then owns it.
QWidget* gameCard(const QString& teams, const QString& detail, const QString& score, bool live) {
  auto* card = new Surface({.color = &ColorRoles::surfaceContainerLow, .radius = 12,
                            .outline = &ColorRoles::outlineVariant});
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(16);
  row->addWidget(new StoneIcon(32));
  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  text->addWidget(label(teams, TextStyle::titleMedium));
  text->addWidget(label(detail, TextStyle::bodyMedium, "variant"));
  // The stretch gives the spare width to the text, which pushes the score, and the "Live" mark if
  // there is one, to the right edge.
  row->addLayout(text, 1);
  if (live) row->addWidget(label(QStringLiteral("Live"), TextStyle::labelLarge, "primary"));
  row->addWidget(label(score, TextStyle::titleLarge));
  return card;
}

// Builds a new widget tree on each call, because the route of one rendering owns its page and the
// next theme needs another.
QWidget* samplePage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Has no parent yet. Its widgets become children of the page when the layout is added to the
  // column below.
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(16, 8, 8, 0);
  bar->addWidget(new StoneIcon(28));
  bar->addSpacing(8);
  bar->addWidget(label(QStringLiteral("Brumora"), TextStyle::titleLarge));
  bar->addStretch(1);
  bar->addWidget(iconButton(QStringLiteral("search")));
  bar->addWidget(iconButton(QStringLiteral("file_upload")));
  bar->addWidget(iconButton(QStringLiteral("more_vert")));
  column->addLayout(bar);

  auto* tabs = new QTabBar();
  tabs->addTab(QStringLiteral("Classic"));
  tabs->addTab(QStringLiteral("Mixed doubles"));
  tabs->setExpanding(true);
  column->addWidget(tabs);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(24, 16, 24, 16);
  body->setSpacing(12);
  auto* search = new QLineEdit();
  search->setPlaceholderText(QStringLiteral("Find a game or a team"));
  body->addWidget(search);
  body->addWidget(label(QStringLiteral("Saved games"), TextStyle::titleSmall, "primary"));
  body->addWidget(gameCard(QStringLiteral("Team Moskvina vs Team Arsenkov"),
                           QStringLiteral("12.03.2026 · End 6 of 10"), QStringLiteral("5 : 4"), true));
  body->addWidget(gameCard(QStringLiteral("Sochi Bears vs Ural Granite"),
                           QStringLiteral("09.03.2026 · Final"), QStringLiteral("7 : 6"), false));

  auto* settings = new Surface({.color = &ColorRoles::surfaceContainer, .radius = 12});
  auto* settingsColumn = new QVBoxLayout(settings);
  settingsColumn->setContentsMargins(16, 8, 12, 8);
  auto* syncRow = new QHBoxLayout();
  auto* syncText = new QVBoxLayout();
  syncText->setSpacing(0);
  syncText->addWidget(label(QStringLiteral("Sync automatically"), TextStyle::bodyLarge));
  syncText->addWidget(label(QStringLiteral("Upload games after each end"), TextStyle::bodyMedium, "variant"));
  syncRow->addLayout(syncText, 1);
  // One switch is on and the next one off, so the image shows both states.
  auto* on = new SwitchButton();
  on->setChecked(true);
  syncRow->addWidget(on);
  settingsColumn->addLayout(syncRow);
  auto* tabletRow = new QHBoxLayout();
  tabletRow->addWidget(label(QStringLiteral("Tablet side panels"), TextStyle::bodyLarge), 1);
  tabletRow->addWidget(new SwitchButton());
  settingsColumn->addLayout(tabletRow);
  body->addWidget(settings);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  // Gets no setButtonVariant() call, so it shows the default look beside the three variants that
  // follow.
  auto* start = new QPushButton(materialIcon(QStringLiteral("add"), &ColorRoles::onPrimary),
                                QStringLiteral("New game"));
  buttons->addWidget(start);
  auto* tonal = new QPushButton(QStringLiteral("Tournament"));
  setButtonVariant(tonal, ButtonVariant::tonal);
  buttons->addWidget(tonal);
  auto* outlined = new QPushButton(QStringLiteral("Import"));
  setButtonVariant(outlined, ButtonVariant::outlined);
  buttons->addWidget(outlined);
  auto* text = new QPushButton(QStringLiteral("Statistics"));
  setButtonVariant(text, ButtonVariant::text);
  buttons->addWidget(text);
  buttons->addStretch(1);
  body->addLayout(buttons);
  // Takes up the height left over, so the cards and rows above are not stretched to fill the page.
  body->addStretch(1);
  column->addLayout(body, 1);
  return page;
}

// Runs the pending events first, so that layout and updates have happened before the window is
// grabbed. With folder "gallery" and name "light_page" it writes gallery/light_page.png. A failure
// is logged and returned, leaving it to the caller whether to go on.
bool save(QWidget& root, const QString& folder, const QString& name) {
  test::runQueuedEvents();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!root.grab().save(path)) {
    qWarning("could not write %s", qUtf8Printable(path));
    return false;
  }
  qInfo("wrote %s", qUtf8Printable(path));
  return true;
}

// Writes three images for one theme, from the same window: the page with a snack bar, a dialog,
// and the share sheet. Results are gathered with &=, which does not short-circuit, so a failed
// image does not stop the ones after it but still makes the function return false.
bool renderTheme(Brightness brightness, const QString& folder, const QString& exportFile) {
  TestTheme theme(brightness);
  const QString prefix = brightness == Brightness::dark ? QStringLiteral("dark_") : QStringLiteral("light_");
  FakeClock clock;
  AppRoot root(clock);
  theme.on(root);
  root.resize(900, 680);
  root.navigator().push(std::make_unique<PageRoute>(samplePage(), QStringLiteral("page")));
  root.show();
  bool ok = true;

  root.snackBars().showSnackBar({.message = QStringLiteral("Game exported"),
                                 .actionLabel = QStringLiteral("Share")});
  ok &= save(root, folder, prefix + QStringLiteral("page"));
  // Removed before the dialog opens, so it does not show up in the next image.
  root.snackBars().clearSnackBars();

  // The result is held but not awaited. The dialog is closed without an answer by popUntilRoot()
  // once its image is saved.
  auto confirm = showConfirmDialog(root.navigator(),
                                   {.title = QStringLiteral("Delete this game?"),
                                    .message = QStringLiteral("The game, its shots and end scores "
                                                              "are removed from this device."),
                                    .confirmLabel = QStringLiteral("Delete")});
  ok &= save(root, folder, prefix + QStringLiteral("dialog"));
  root.navigator().popUntilRoot();
  // Whoever waits for a closed route is resumed from the event loop, so the events run here before
  // the next popup is opened.
  test::runQueuedEvents();

  FakeFileDialogs dialogs;
  FakeUrlLauncher launcher;
  // Uses the two fakes by reference or copy for the whole call, and is declared after them so that
  // it is destroyed first.
  DesktopShareService share(root.navigator(), dialogs, launcher);
  auto shared = share.shareFile({.path = exportFile,
                                 .mimeType = QStringLiteral("application/json"),
                                 .subject = QStringLiteral("Match: Moskvina vs Arsenkov"),
                                 .text = QStringLiteral("Moskvina 5 : 4 Arsenkov")});
  ok &= save(root, folder, prefix + QStringLiteral("sheet"));
  root.navigator().popUntilRoot();
  // Lets the sharing call finish while the service, the fakes and the navigator still exist; they
  // are destroyed when this function returns.
  test::runQueuedEvents();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A value
  // already set wins, so the gallery can also be run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
  // mkpath() creates missing parent folders too and succeeds if the folder is already there.
  if (!QDir().mkpath(folder)) return 1;
  // With animations running, a grab could catch a popup halfway through its entrance.
  motion::setAnimationsEnabled(false);
  // Fixes the language to English and discards saves, so the images do not depend on a stored
  // setting.
  AppLocaleProvider locale({.loadLocale = [] { return QStringLiteral("en"); },
                            .saveLocale = [](const QString&) {}});
  locale.loadLocale();

  // Deletes the folder and the file in it when main() ends, after both themes have been rendered.
  QTemporaryDir temp;
  const QString exportFile = temp.filePath(QStringLiteral("match_Moskvina_vs_Arsenkov.json"));
  QFile file(exportFile);
  // write() returns -1 on failure. The close() that follows flushes the bytes, so the file is
  // complete before its path is handed out.
  if (!file.open(QIODevice::WriteOnly) || file.write("{\"version\":2}") < 0) return 1;
  file.close();

  bool ok = renderTheme(Brightness::light, folder, exportFile);
  ok &= renderTheme(Brightness::dark, folder, exportFile);
  return ok ? 0 : 1;
}
