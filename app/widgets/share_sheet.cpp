/*
 * Shows the share choices in a bottom sheet and carries out the one picked. Both coroutines
 * collect the rows, hand them to makeSheet and suspend in the navigator's push; a clicked row
 * closes the route with its action as an int, which resumes the coroutine. It then writes a file
 * chosen in the save dialog, launches the folder or fills the clipboard. Leaving the sheet or the
 * dialog without a choice ends the task quietly, while a failed save or launch throws ShareError
 * to the awaiting caller.
 */
#include "widgets/share_sheet.h"

#include "l10n/app_locale.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "ui/app_navigator.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

namespace brumora {
namespace {

// Travels through the route as an int and is cast back after push; saveAs is 0, so only the empty
// optional, not a zero, means that nothing was chosen.
enum class ShareAction { saveAs, openFolder, copyText };

struct Choice {
  ShareAction action;
  QString icon;
  QString label;
};

struct SheetStyle {
  QMargins headerMargins{24, 0, 24, 8};
  int bottomPadding = 16;
  QSize iconSize{24, 24};
};
constexpr SheetStyle kSheetStyle;

std::unique_ptr<BottomSheetRoute> makeSheet(const QString& title, const QString& subtitle,
                                            const QList<Choice>& choices) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, kSheetStyle.bottomPadding);
  column->setSpacing(0);
  auto* header = new QVBoxLayout();
  header->setContentsMargins(kSheetStyle.headerMargins);
  // Titles name the shared file or game: shown as they stand.
  auto* titleLabel = new QLabel(title);
  // QLabel's default format guesses at rich text, so a name containing tags would be shown as
  // markup.
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setFont(appFont(TextStyle::titleMedium));
  titleLabel->setWordWrap(true);
  header->addWidget(titleLabel);
  if (!subtitle.isEmpty()) {
    auto* sub = new QLabel(subtitle);
    sub->setTextFormat(Qt::PlainText);
    sub->setFont(appFont(TextStyle::bodyMedium));
    sub->setProperty("textRole", QStringLiteral("variant"));
    sub->setWordWrap(true);
    header->addWidget(sub);
  }
  column->addLayout(header);
  // Made before the rows because their click handlers need the route to close.
  auto route = std::make_unique<BottomSheetRoute>(content, PopupOptions{.name = "shareSheet"});
  BottomSheetRoute* r = route.get();
  for (const Choice& choice : choices) {
    auto* row = new QPushButton(materialIcon(choice.icon, &ColorRoles::onSurfaceVariant), choice.label);
    row->setIconSize(kSheetStyle.iconSize);
    row->setProperty("variant", QStringLiteral("listRow"));
    row->setCursor(Qt::PointingHandCursor);
    // The route is the context object, so the connection ends with it; the action is captured by
    // value because the choices list does not outlive the call.
    QObject::connect(row, &QPushButton::clicked, r,
                     [r, action = choice.action] { r->close(static_cast<int>(action)); });
    column->addWidget(row);
  }
  return route;
}

// The file's kind as a person names it ("JSON (*.json)"), never its MIME type.
QString filterForSuffix(const QString& suffix) {
  // An empty result tells the caller to add no filter. The suffix is what follows the last dot, so
  // "a.tar.gz" gives "GZ (*.gz)".
  if (suffix.isEmpty()) return {};
  return QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
}

}  // namespace

namespace {

void copyToClipboard(const QString& text, const ShareSheetTexts& texts, SnackBars* snackBars) {
  QGuiApplication::clipboard()->setText(text);
  // Without snack bars the copy still happens, just with no notice.
  if (snackBars != nullptr) snackBars->showSnackBar({.message = texts.copied});
}

}  // namespace

// The strings fill the fields by position, so a field added to the struct needs its text at the
// same place in both lists.
ShareSheetTexts ShareSheetTexts::forLocale(const QString& localeCode) {
  if (localeCode == QLatin1String("en")) {
    return {QStringLiteral("Save as…"), QStringLiteral("Open folder"), QStringLiteral("Copy text"),
            QStringLiteral("Copied")};
  }
  return {QStringLiteral("Сохранить как…"), QStringLiteral("Открыть папку"),
          QStringLiteral("Скопировать текст"), QStringLiteral("Скопировано")};
}

DesktopShareService::DesktopShareService(AppNavigator& navigator, FileDialogs& fileDialogs,
                                         UrlLauncher& urlLauncher, SnackBars* snackBars)
    : _navigator(&navigator), _fileDialogs(fileDialogs), _urlLauncher(urlLauncher),
      _snackBars(snackBars) {}

// The request is taken by value so that the coroutine owns it across its suspensions. The service
// must outlive the task, whose later steps use its members.
QCoro::Task<> DesktopShareService::shareFile(ShareFileRequest request) {
  if (!_navigator) co_return;
  const QFileInfo file(request.path);
  // Checked before the sheet opens; a folder fails here as well as a missing path.
  if (!file.isFile()) throw ShareError("no file to share: " + request.path.toStdString());
  const ShareSheetTexts texts = ShareSheetTexts::forLocale(AppLocale::of().localeCode);
  QList<Choice> choices;
  choices.append(Choice{ShareAction::saveAs, QStringLiteral("save_alt"), texts.saveAs});
  choices.append(Choice{ShareAction::openFolder, QStringLiteral("folder_open"), texts.openFolder});
  if (!request.text.isEmpty())
    choices.append(Choice{ShareAction::copyText, QStringLiteral("content_copy"), texts.copyText});
  // With the subject "Final" and the file game.json the title is "Final" with game.json below it;
  // without a subject game.json is the title and the second line is left out.
  const QString title = request.subject.isEmpty() ? file.fileName() : request.subject;
  auto sheet = makeSheet(title, request.subject.isEmpty() ? QString() : file.fileName(), choices);
  const std::optional<int> chosen = co_await _navigator->push<int>(std::move(sheet));
  if (!chosen) co_return;

  switch (static_cast<ShareAction>(*chosen)) {
    case ShareAction::saveAs: {
      FileDialogOptions options;
      options.title = texts.saveAs;
      if (const QString filter = filterForSuffix(file.suffix()); !filter.isEmpty())
        options.nameFilters << filter;
      options.directory = QDir::homePath();
      options.suggestedName = file.fileName();
      const std::optional<QString> target = co_await _fileDialogs.saveFile(options);
      // Picking the shared file itself as the target counts as done, since it already holds these
      // bytes.
      if (!target || QFileInfo(*target) == file) co_return;
      // Written whole or not at all: a failed save never leaves a half file in place of the old.
      QFile in(request.path);
      QSaveFile out(*target);
      // Each step runs only if the one before it succeeded; leaving before commit discards the
      // temporary file and keeps the old target.
      if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
          out.write(in.readAll()) < 0 || !out.commit())
        throw ShareError("the file could not be saved to " + target->toStdString());
      co_return;
    }
    case ShareAction::openFolder:
      // The folder holding the file is launched, not the file: /home/a/game.json opens /home/a.
      if (!_urlLauncher.launch(QUrl::fromLocalFile(file.absolutePath())))
        throw ShareError("the folder could not be opened");
      co_return;
    case ShareAction::copyText:
      copyToClipboard(request.text, texts, _snackBars);
      co_return;
  }
}

QCoro::Task<> DesktopShareService::shareText(ShareTextRequest request) {
  if (!_navigator) co_return;
  const ShareSheetTexts texts = ShareSheetTexts::forLocale(AppLocale::of().localeCode);
  QList<Choice> choices;
  choices.append(Choice{ShareAction::copyText, QStringLiteral("content_copy"), texts.copyText});
  choices.append(Choice{ShareAction::saveAs, QStringLiteral("save_alt"), texts.saveAs});
  auto sheet =
      makeSheet(request.subject.isEmpty() ? texts.copyText : request.subject, QString(), choices);
  const std::optional<int> chosen = co_await _navigator->push<int>(std::move(sheet));
  if (!chosen) co_return;
  // Only two rows were offered, so anything but copyText is saveAs.
  if (static_cast<ShareAction>(*chosen) == ShareAction::copyText) {
    copyToClipboard(request.text, texts, _snackBars);
    co_return;
  }
  FileDialogOptions options;
  options.title = texts.saveAs;
  options.nameFilters << AppLocale::s().textFilesFilter();
  options.directory = QDir::homePath();
  options.suggestedName = QStringLiteral("brumora.txt");
  const std::optional<QString> target = co_await _fileDialogs.saveFile(options);
  if (!target) co_return;
  QSaveFile out(*target);
  // An empty text writes 0 bytes, which is not below zero, so it is saved as an empty file.
  if (!out.open(QIODevice::WriteOnly) || out.write(request.text.toUtf8()) < 0 || !out.commit())
    throw ShareError("the text could not be saved to " + target->toStdString());
}

}  // namespace brumora
