#pragma once

// Small pieces shared by the Teams tab, the team builder and the mixed-doubles dialog.

#include "ui/theme.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVariantAnimation;

namespace brumora {

// A text field with its label above and its error text below (hidden while there is none).
// Typing clears a shown error.
class LabeledField : public QWidget {
  Q_OBJECT

 public:
  explicit LabeledField(QWidget* parent = nullptr);

  void setLabel(const QString& label);
  [[nodiscard]] QString label() const;
  void setError(const QString& error);
  [[nodiscard]] QString error() const;
  [[nodiscard]] QLineEdit* lineEdit() const { return _edit; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);

 Q_SIGNALS:
  void errorChanged();

 private:
  QLabel* _label;
  QLineEdit* _edit;
  QLabel* _error;
};

// A small turning circle in the colour of the text on a filled button (20 px, stroke 2).
class SaveProgress : public QWidget {
  Q_OBJECT

 public:
  explicit SaveProgress(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {20, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* _spin;
  double _angle = 0;
};

// The bar at the top of a page: an optional back button and the title.
class PageTitleBar : public QWidget {
  Q_OBJECT

 public:
  explicit PageTitleBar(std::function<void()> onBack = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  [[nodiscard]] QToolButton* backButton() const { return _back; }

 private:
  QToolButton* _back = nullptr;
  QLabel* _title;
};

// A compact icon button from the Material icon font (in the text colour without a role).
[[nodiscard]] QToolButton* makeIconButton(const QString& icon, int iconSize, QWidget* parent,
                                          ColorRole color = nullptr);

}  // namespace brumora
