#pragma once

// Small pieces the tabs of the inspector's user page share: the accent colours, chips, the empty
// and loading states.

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

}  // namespace brumora
