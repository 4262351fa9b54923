#pragma once

#include "ui/focus_ring.h"

#include <QAbstractButton>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <array>
#include <optional>

class QPlainTextEdit;
class QVariantAnimation;

namespace brumora::shot_dialog {

// One choice of a row: the value it stands for, an optional line of symbols above its label.
struct SegItem {
  QVariant value;
  QString iconLine{};
  QString label{};
};

// One segment: a button pressed with a click; its row takes the keyboard. Selection is set by
// its row, never toggled by the button itself.
class SegmentButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit SegmentButton(SegItem item, QWidget* parent = nullptr);

  [[nodiscard]] const SegItem& item() const { return _item; }
  [[nodiscard]] bool isSelected() const { return _selected; }
  void setSelected(bool selected);
  // The row's widest texts: every segment of a row uses the text size in which they fit.
  void setWidestTexts(const QString& label, const QString& iconLine);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SegItem _item;
  QString _widestLabel;
  QString _widestIconLine;
  bool _selected = false;
};

// A row of equal-width segments. The segment whose value equals the row's value is
// highlighted; a value that matches none highlights nothing. Like a group of radio buttons the
// row is one Tab stop: Left and Right choose the neighbouring segment, Space the one the focus
// ring is on (the chosen one, else the first).
class SegmentedRow : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  explicit SegmentedRow(const QList<SegItem>& items, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QVariant>& value() const { return _value; }
  void setValue(std::optional<QVariant> value);
  [[nodiscard]] const QList<SegmentButton*>& segments() const { return _segments; }
  // The highlighted segment's index, -1 when none is.
  [[nodiscard]] int selectedIndex() const;
  // The segment the keyboard acts on.
  [[nodiscard]] int currentIndex() const { return _current; }

  [[nodiscard]] QRectF focusRingRect() const override;
  [[nodiscard]] qreal focusRingRadius() const override;

 Q_SIGNALS:
  // A segment was pressed (also the one already selected); the row holds its value by now.
  void tapped(const QVariant& value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(int index);

  QList<SegmentButton*> _segments;
  std::optional<QVariant> _value;
  int _current = 0;
};

// Four equal segments; the first `filledCount` are lit. Each segment eases to its new colour,
// at once when animations are off.
class ProgressStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSegments = 4;

  explicit ProgressStrip(QWidget* parent = nullptr);

  [[nodiscard]] int filledCount() const { return _filledCount; }
  void setFilledCount(int count);
  // 0 (unlit) to 1 (lit), as painted now.
  [[nodiscard]] qreal litValue(int segment) const { return _lit.at(segment); }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _filledCount = 0;
  std::array<qreal, kSegments> _lit{};
  std::array<QVariantAnimation*, kSegments> _animations{};
};

// A dense outlined multi-line text field showing two lines, with its label inside while empty
// and on its top border while focused or filled. Tab leaves the field.
class NoteField : public QWidget {
  Q_OBJECT

 public:
  explicit NoteField(const QString& label, QWidget* parent = nullptr);

  [[nodiscard]] QPlainTextEdit* editor() const { return _editor; }
  [[nodiscard]] QString text() const;
  void setText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateLabel();

  QPlainTextEdit* _editor;
  QWidget* _floatingLabel;
  QString _label;
};

}  // namespace brumora::shot_dialog
