#pragma once

#include <QLayout>
#include <QList>

namespace brumora {

// A dialog's action row: its items side by side at the right edge when they fit the width, else
// one under another, each at the right edge, in the order added.
class OverflowBar : public QLayout {
 public:
  explicit OverflowBar(QWidget* parent = nullptr) : QLayout(parent) {}
  ~OverflowBar() override;

  void addItem(QLayoutItem* item) override { _items.append(item); }
  [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSize() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

  // Whether the items stand one under another at this width.
  [[nodiscard]] bool overflowsAt(int width) const;

 private:
  [[nodiscard]] QList<QLayoutItem*> visibleItems() const;
  [[nodiscard]] int rowWidth() const;
  int place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
};

}  // namespace brumora
