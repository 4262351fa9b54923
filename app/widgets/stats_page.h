#pragma once

// The frame of every statistics page: an app bar (back, title, actions) over a body that is a
// scrolling column, a centred message, or any widget.

#include "ui/theme.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brumora {

// One line of text cut with an ellipsis when it does not fit; it asks for no minimum width.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  ElidedLabel(const QString& text, QFont font, ColorRole color, QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  ColorRole _color;
};

class StatsPage : public QWidget {
  Q_OBJECT

 public:
  explicit StatsPage(const QString& title, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  // An action at the right of the app bar.
  void addAction(QWidget* action);
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] ElidedLabel* titleLabel() const { return _title; }

  // Replaces the body by a vertically scrolling column with the page margins; returns its
  // layout to fill.
  QVBoxLayout* setColumnBody();
  // Replaces the body by a centred text.
  void setMessageBody(const QString& message);
  [[nodiscard]] QWidget* body() const { return _body; }
  // Replaces the body by any widget, which the page takes.
  void setBody(QWidget* body);

 private:

  QToolButton* _back;
  ElidedLabel* _title;
  QHBoxLayout* _actions;
  QVBoxLayout* _layout;
  QWidget* _body = nullptr;
};

}  // namespace brumora
