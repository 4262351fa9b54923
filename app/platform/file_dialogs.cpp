#include "platform/file_dialogs.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>

#include <qcoro/qcorosignal.h>

namespace brumora {
namespace {

struct FileDialogStyle {
  QSize size{880, 540};
  int windowMargin = 48;       // the dialog stays this far inside the window on each side
  int sidebarPadding = 16;     // beside the widest place name
};
constexpr FileDialogStyle kStyle;

// Sizes and dates of Qt's file list in the interface language: its own model writes them in the
// system's locale.
class LocaleFileModel : public QIdentityProxyModel {
 public:
  LocaleFileModel(QLocale locale, QObject* parent) : QIdentityProxyModel(parent), _locale(std::move(locale)) {}

  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || !index.isValid())
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case 1:
        if (files->isDir(source)) break;
        return _locale.formattedDataSize(files->size(source));
      case 3:
        return _locale.toString(files->lastModified(source), QLocale::ShortFormat);
      default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  QLocale _locale;
};

// The interface's locale is Qt's default while the dialog is open: its widgets and the type
// names of its files take it.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedDefaultLocale() { QLocale::setDefault(_before); }
  ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
  ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

 private:
  QLocale _before;
};

// Qt's own dialog (where no native one is used): the list in the interface's locale, the place
// names whole, the name completer's list on the application's ground.
void fitWidgetDialog(QFileDialog* dialog, QWidget* window, const QLocale& locale) {
  auto* files = dialog->findChild<QFileSystemModel*>();
  if (files == nullptr) return;  // a native dialog
  dialog->setProxyModel(new LocaleFileModel(locale, dialog));

  QSize size = kStyle.size;
  if (window != nullptr) {
    size = size.boundedTo(window->size() - QSize(2, 2) * kStyle.windowMargin)
               .expandedTo(dialog->minimumSizeHint());
  }
  dialog->resize(size);

  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
      for (int column = 1; column < details->header()->count(); ++column)
        details->resizeColumnToContents(column);
    });
  }

  // The application's style sheet leaves lists transparent; a popup list has no ground under it.
  if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name != nullptr && name->completer() != nullptr) {
    QAbstractItemView* popup = name->completer()->popup();
    popup->setObjectName(QStringLiteral("fileNameCompletions"));
    popup->setStyleSheet(QStringLiteral(
        "QListView { background: palette(base); color: palette(text); border: 1px solid palette(mid); }"));
  }
}

// Once shown (the dialog lays its panes out then): the side bar as wide as its widest place name.
void widenPlaces(QFileDialog* dialog) {
  auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
  auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
  if (sidebar == nullptr || splitter == nullptr || splitter->count() != 2) return;
  const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                     sidebar->verticalScrollBar()->sizeHint().width() + kStyle.sidebarPadding;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes[0] + sizes[1];
  if (wanted > sizes[0] && total > wanted) splitter->setSizes({wanted, total - wanted});
}

QCoro::Task<std::optional<QString>> runDialog(QWidget* window, FileDialogOptions options,
                                              QFileDialog::AcceptMode mode, QLocale locale) {
  const ScopedDefaultLocale interfaceLocale(locale);
  QPointer<QFileDialog> dialog = new QFileDialog(window, options.title, options.directory);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setLocale(locale);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
  if (!options.suggestedName.isEmpty()) dialog->selectFile(options.suggestedName);
  fitWidgetDialog(dialog, window, locale);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  widenPlaces(dialog);
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  std::optional<QString> chosen;
  if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    chosen = dialog->selectedFiles().constFirst();
  dialog->deleteLater();
  co_return chosen;
}

}  // namespace

NativeFileDialogs::NativeFileDialogs(QWidget* window, std::function<QLocale()> interfaceLocale)
    : _window(window), _interfaceLocale(std::move(interfaceLocale)) {}

QLocale NativeFileDialogs::locale() const { return _interfaceLocale ? _interfaceLocale() : QLocale(); }

QCoro::Task<std::optional<QString>> NativeFileDialogs::openFile(FileDialogOptions options) {
  co_return co_await runDialog(_window, std::move(options), QFileDialog::AcceptOpen, locale());
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFile(FileDialogOptions options) {
  co_return co_await runDialog(_window, std::move(options), QFileDialog::AcceptSave, locale());
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(FileDialogOptions options) {
  asked << options;
  co_return openAnswer;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(FileDialogOptions options) {
  asked << options;
  co_return saveAnswer;
}

}  // namespace brumora
