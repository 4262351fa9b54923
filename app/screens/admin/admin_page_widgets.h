#pragma once

// Small pieces the tabs of the inspector's user page share: pills, chips, the empty and loading
// states and the scrolling column of cards.

#include <QColor>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brumora {

// Fixed accents of the inspector's labels, readable on both themes.
namespace admin_colors {
inline const QColor kTeal{0x00, 0x89, 0x7B};
inline const QColor kBlue{0x1E, 0x88, 0xE5};
inline const QColor kRed{0xE5, 0x39, 0x35};
inline const QColor kAmber{0xF5, 0x9E, 0x0B};
inline const QColor kBlueGrey{0x78, 0x90, 0x9C};
}  // namespace admin_colors

// A short label in `color` on a faint tint of it, with rounded ends.
class AdminPill : public QWidget {
  Q_OBJECT

 public:
  AdminPill(const QString& text, QColor color, QWidget* parent = nullptr, bool bold = false);

  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  QColor _color;
  QFont _font;
};

// One line of text cut with an ellipsis when it does not fit; the whole text is its tooltip.
class AdminElidedLabel : public QWidget {
  Q_OBJECT

 public:
  AdminElidedLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// The teal "Дабл-микст" or blue "Классика" pill.
[[nodiscard]] AdminPill* makeDisciplinePill(bool isDoubleMixed, QWidget* parent);

// A checkable chip; chosen chips are tonal and bold, the others outlined.
[[nodiscard]] QPushButton* makeAdminChip(QWidget* parent);
void styleAdminChip(QPushButton* chip, bool chosen);

// A row of chips that scrolls sideways when the page is narrow.
class AdminChipRow : public QScrollArea {
  Q_OBJECT

 public:
  explicit AdminChipRow(QWidget* parent = nullptr);
  void addChip(QPushButton* chip);

 private:
  QHBoxLayout* _row;
};

// A centred icon over a centred, wrapping text.
[[nodiscard]] QWidget* makeEmptyState(const QString& icon, const QString& text, QWidget* parent);
[[nodiscard]] QWidget* makeSpinnerPage(QWidget* parent);

// A label in the page's variant text colour.
[[nodiscard]] QLabel* makeMutedLabel(const QString& text, QWidget* parent, bool wrap = true);

// A vertical scrolling column of cards, kept at a readable width on wide windows.
class AdminCardColumn : public QScrollArea {
  Q_OBJECT

 public:
  explicit AdminCardColumn(QWidget* parent = nullptr);

  // Removes every card.
  void clear();
  void addCard(QWidget* card);
  void addWidget(QWidget* widget);
  [[nodiscard]] QWidget* content() const { return widget(); }

 private:
  QVBoxLayout* _column;
};

// A card surface with a padded vertical layout.
[[nodiscard]] QWidget* makeAdminCard(QWidget* parent, QVBoxLayout** layout);

// A layout wrapping its items into rows (labels and chips that do not fit one line).
[[nodiscard]] QWidget* makeWrapRow(const QList<QWidget*>& items, QWidget* parent);

}  // namespace brumora
