#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace brumora {

// A whole-window page shown before the root when the stored data cannot be opened (with Quit and
// Try again) or was found damaged and set aside (with Continue): a title, what happened, and
// the file concerned with the system's reason, selectable so it can be copied.
class StoragePage : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString title{};
    QString body{};
    QString detail{};  // the file and the reason
    QString primaryLabel{};
    std::function<void()> onPrimary{};
    QString secondaryLabel{};  // no button when empty
    std::function<void()> onSecondary{};
  };

  explicit StoragePage(Options options, QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* primaryButton() const { return _primary; }
  [[nodiscard]] QPushButton* secondaryButton() const { return _secondary; }
  [[nodiscard]] QString detailText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColours();

  QLabel* _title;
  QLabel* _body;
  QTextEdit* _detail;
  QPushButton* _primary;
  QPushButton* _secondary = nullptr;
};

}  // namespace brumora
