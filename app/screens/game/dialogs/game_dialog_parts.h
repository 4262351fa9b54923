#pragma once

#include "ui/theme.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>

namespace brumora {

// Small pieces the game dialogs and sheets share.

// A label of one line that cuts its text with an ellipsis to the width it is given.
class DialogElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit DialogElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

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
class DialogColorDot : public QWidget {
  Q_OBJECT

 public:
  explicit DialogColorDot(const QColor& color, int diameter, QWidget* parent = nullptr);

  [[nodiscard]] QColor color() const { return _color; }
  [[nodiscard]] QSize sizeHint() const override { return {_diameter, _diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color;
  int _diameter;
};

// Dialog buttons in one row at the trailing edge while they fit; stacked at full width, in the
// order added, when the dialog is too narrow for them.
class DialogActionsLayout : public QLayout {
 public:
  explicit DialogActionsLayout(QWidget* parent = nullptr, int spacing = 8);
  ~DialogActionsLayout() override;

  void addItem(QLayoutItem* item) override { _items.append(item); }
  [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSize() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  [[nodiscard]] int rowWidth() const;
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> _items;
  int _gap;
};

// A drop-down that shows its arrow (the kit's style sheet draws none).
// A drop-down whose list opens below it, or above it where the window has more room there, as
// tall as its values need within the window: no scroll arrows over a list that fits.
class DropDownBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DropDownBox(QWidget* parent = nullptr);

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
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
