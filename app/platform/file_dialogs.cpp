#include "platform/file_dialogs.h"

#include <QFileDialog>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace brumora {
namespace {

QCoro::Task<std::optional<QString>> runDialog(QWidget* window, FileDialogOptions options,
                                              QFileDialog::AcceptMode mode) {
  QPointer<QFileDialog> dialog = new QFileDialog(window, options.title, options.directory);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  if (!options.nameFilters.isEmpty()) dialog->setNameFilters(options.nameFilters);
  if (!options.suggestedName.isEmpty()) dialog->selectFile(options.suggestedName);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  std::optional<QString> chosen;
  if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    chosen = dialog->selectedFiles().constFirst();
  dialog->deleteLater();
  co_return chosen;
}

}  // namespace

QCoro::Task<std::optional<QString>> NativeFileDialogs::openFile(FileDialogOptions options) {
  co_return co_await runDialog(_window, std::move(options), QFileDialog::AcceptOpen);
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFile(FileDialogOptions options) {
  co_return co_await runDialog(_window, std::move(options), QFileDialog::AcceptSave);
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
