#pragma once

#include "ui/theme.h"

#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brumora {

class DialogRoute;

// The body of a Material dialog: title, content, and actions aligned to the right edge in the
// order they are added (the negative, text-style one first, the positive, filled one last).
class DialogContent : public QWidget {
  Q_OBJECT

 public:
  explicit DialogContent(const QString& title, QWidget* body = nullptr, QWidget* parent = nullptr);

  // A body text in the on-surface-variant colour, used when no body widget was given.
  void setMessage(const QString& message);
  QPushButton* addAction(const QString& label, ButtonVariant variant, std::function<void()> onPressed);

  [[nodiscard]] QLabel* titleLabel() const { return _title; }

 private:
  QVBoxLayout* _column;
  QHBoxLayout* _actions;
  QLabel* _title;
  QLabel* _message = nullptr;
};

struct AlertDialogOptions {
  QString title{};
  QString message{};
  QString negativeLabel{};   // left text button, closes with false
  QString positiveLabel{};   // right filled button, closes with true
  bool positiveIsDestructive = false;  // the filled button in the error colour
  bool barrierDismissible = true;
  QString name{};
};

// A yes/no dialog route; it completes with true, false, or none when dismissed.
[[nodiscard]] std::unique_ptr<DialogRoute> makeAlertDialog(const AlertDialogOptions& options);

}  // namespace brumora
