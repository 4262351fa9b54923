#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace brumora {

struct FileDialogOptions {
  QString title{};
  QStringList nameFilters{};  // e.g. "JSON (*.json)"
  QString directory{};
  QString suggestedName{};  // save dialogs only
};

// The native file dialogs. Each completes with the chosen path, or none when cancelled; no
// nested event loop runs while they are open.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> openFile(FileDialogOptions options) = 0;
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) = 0;
};

class NativeFileDialogs : public FileDialogs {
 public:
  explicit NativeFileDialogs(QWidget* window) : _window(window) {}

  QCoro::Task<std::optional<QString>> openFile(FileDialogOptions options) override;
  QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) override;

 private:
  QWidget* _window;
};

// Answers with preset paths and records the options it was asked with.
class FakeFileDialogs : public FileDialogs {
 public:
  std::optional<QString> openAnswer;
  std::optional<QString> saveAnswer;
  QList<FileDialogOptions> asked;

  QCoro::Task<std::optional<QString>> openFile(FileDialogOptions options) override;
  QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) override;
};

}  // namespace brumora
