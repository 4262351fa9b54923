#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

namespace brumora {

// Small pieces the game dialogs and sheets share.

// A label of one line that cuts its text with an ellipsis to the width it is given.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  [[nodiscard]] QString fullText() const { return _fullText; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refit();
  QString _fullText;
};

// A filled circle in a fixed colour (a stone's or a side's colour).
class ColorDot : public QWidget {
  Q_OBJECT

 public:
  explicit ColorDot(const QColor& color, int diameter, QWidget* parent = nullptr);

  [[nodiscard]] QColor color() const { return _color; }
  [[nodiscard]] QSize sizeHint() const override { return {_diameter, _diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
  int _diameter;
};

// A Material icon glyph as a fixed-size label, in a colour role.
[[nodiscard]] QLabel* makeIconLabel(const QString& icon, ColorRole color, int size = 24);
[[nodiscard]] QLabel* makeTextLabel(const QString& text, TextStyle style,
                                    const char* textRole = nullptr);
// The header of a game sheet: an icon in the primary colour and a title.
[[nodiscard]] QWidget* makeSheetHeader(const QString& icon, const QString& title);
// A tinted notice with an icon and a wrapping text.
[[nodiscard]] QWidget* makeSheetNotice(const QString& icon, const QString& text,
                                       const QString& objectName);

}  // namespace brumora
