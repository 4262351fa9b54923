#pragma once

#include "models/tactic_board.h"
#include "screens/tactics/tactics_storage.h"

#include <QPixmap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;

namespace brumora {

class TacticsBarButton;

// The picture of a saved situation: its preview image, whole and scaled down to fit, centred;
// without a usable one, the vector picture, kept while the size stays.
class BoardPreview : public QWidget {
  Q_OBJECT

 public:
  explicit BoardPreview(const TacticBoard& board, QWidget* parent = nullptr);

  // Whether the stored preview image is shown (else the vector picture).
  [[nodiscard]] bool showsImage() const;
  [[nodiscard]] int vectorPaintCount() const { return _vectorPaints; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TacticBoard& _board;
  QPixmap _vector;
  int _vectorPaints = 0;
};

// One saved situation in the grid: the picture above, the name, the date and a bin below. A press
// anywhere but on the bin opens it.
class BoardCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFooterHeight = 56;
  static constexpr int kRadius = 12;

  BoardCard(TacticBoard board, std::function<void()> onOpen, std::function<void()> onDelete,
            QWidget* parent = nullptr);

  [[nodiscard]] const TacticBoard& board() const { return _board; }
  [[nodiscard]] BoardPreview* preview() const { return _preview; }
  [[nodiscard]] QLabel* nameLabel() const { return _name; }
  [[nodiscard]] QLabel* dateLabel() const { return _date; }
  [[nodiscard]] QToolButton* deleteButton() const { return _bin; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TacticBoard _board;
  std::function<void()> _onOpen;
  BoardPreview* _preview;
  QLabel* _name;
  QLabel* _date;
  QToolButton* _bin;
};

// The saved situations, newest first, as a grid of two columns, more as the window widens so a
// card stays a sensible size; a card opens its situation through `onOpen`, its bin deletes it
// after asking.
class TacticsSavedScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 52;
  static constexpr int kGridTop = 60;
  static constexpr int kGap = 12;
  static constexpr double kCellAspect = 0.72;  // width / height
  static constexpr int kMaxCellWidth = 260;     // a wider grid gets another column

  // The number of columns for a grid `width` wide: two, or as many as keep the cells at most
  // kMaxCellWidth wide.
  [[nodiscard]] static int columnsFor(int width);

  TacticsSavedScreen(std::function<void(const TacticBoard&)> onOpen, TacticsServices services,
                     QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<TacticBoard>& boards() const { return _boards; }
  [[nodiscard]] bool isLoading() const { return _loading; }
  [[nodiscard]] QList<BoardCard*> cards() const;
  [[nodiscard]] QAbstractButton* backButton() const;
  [[nodiscard]] QWidget* emptyView() const { return _empty; }
  [[nodiscard]] QScrollArea* grid() const { return _scroll; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void _load();
  void rebuild();
  QCoro::Task<void> _delete(TacticBoard board);
  [[nodiscard]] AppNavigator* navigator() const;

  std::function<void(const TacticBoard&)> _onOpen;
  TacticsServices _services;
  std::vector<TacticBoard> _boards;
  bool _loading = true;
  TacticsBarButton* _back;
  QLabel* _title;
  QWidget* _busy;
  QWidget* _empty;
  QScrollArea* _scroll;
  QWidget* _gridBody;
};

}  // namespace brumora
