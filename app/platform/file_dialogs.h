#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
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

// Where Qt's own dialog stands in for a native one, it speaks the interface's language:
// `interfaceLocale` gives the locale of its dates, sizes and type names.
class NativeFileDialogs : public FileDialogs {
 public:
  explicit NativeFileDialogs(QWidget* window, std::function<QLocale()> interfaceLocale = {});

  QCoro::Task<std::optional<QString>> openFile(FileDialogOptions options) override;
  QCoro::Task<std::optional<QString>> saveFile(FileDialogOptions options) override;

 private:
  [[nodiscard]] QLocale locale() const;

  QWidget* _window;
  std::function<QLocale()> _interfaceLocale;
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
