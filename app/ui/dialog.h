#pragma once

#include "ui/theme.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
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

// Marks `button` as the yes of a question whose answer removes data (deletes, undoes, resets):
// Enter never presses it, whether it is focused or the dialog's default; Space and a click do.
void markRemovesData(QAbstractButton* button);
[[nodiscard]] bool removesData(const QWidget* widget);

struct AlertDialogOptions {
  QString title{};
  QString message{};
  QString negativeLabel{};   // left text button, closes with false
  QString positiveLabel{};   // right filled button, closes with true
  bool positiveIsDestructive = false;  // the filled button in the error colour
  // Yes removes data: Enter never answers it (see markRemovesData); the dialog opens on the
  // negative button, so Enter there means No.
  bool positiveRemovesData = false;
  bool barrierDismissible = true;
  QString name{};
};

// A yes/no dialog route; it completes with true, false, or none when dismissed.
[[nodiscard]] std::unique_ptr<DialogRoute> makeAlertDialog(const AlertDialogOptions& options);

}  // namespace brumora
