#pragma once

#include "screens/teams/core/team_rules.h"
#include "ui/card.h"

class QLineEdit;
class QToolButton;

namespace brumora {

class LabeledField;

// The round number badge of a player row, in the row's colour.
class RowNumberBadge : public QWidget {
  Q_OBJECT

 public:
  explicit RowNumberBadge(QWidget* parent = nullptr);
  void setIndex(int index);
  [[nodiscard]] int number() const { return _index + 1; }
  [[nodiscard]] QColor rowColor() const;
  [[nodiscard]] QSize sizeHint() const override { return {34, 34}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int _index = 0;
};

// The handle a row is dragged by. It reports the pointer in global coordinates while pressed.
class RowDragHandle : public QWidget {
  Q_OBJECT

 public:
  explicit RowDragHandle(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {32, 40}; }

 Q_SIGNALS:
  void dragStarted(QPoint global);
  void dragMoved(QPoint global);
  void dragFinished(QPoint global);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool _pressed = false;
};

// One player row of the team builder: number badge, name field, remove button (only while the
// team has five rows or more) and drag handle. The card is the row: moving it moves its editor,
// so text and focus go with it. It remembers the player it was opened with.
class PlayerCard : public Surface {
  Q_OBJECT

 public:
  explicit PlayerCard(team_rules::PlayerRowSeed seed, QWidget* parent = nullptr);

  // The row's place (from 0), its field label and whether it can be removed.
  void setPlace(int index, const QString& label, bool removable);
  [[nodiscard]] int index() const { return _index; }
  void setRemoveTooltip(const QString& tooltip);
  // Shown lifted while it is dragged.
  void setLifted(bool lifted);

  [[nodiscard]] const team_rules::PlayerRowSeed& seed() const { return _seed; }
  [[nodiscard]] LabeledField* field() const { return _field; }
  [[nodiscard]] QLineEdit* editor() const;
  [[nodiscard]] QString text() const;
  [[nodiscard]] RowNumberBadge* badge() const { return _badge; }
  [[nodiscard]] QToolButton* removeButton() const { return _remove; }
  [[nodiscard]] RowDragHandle* dragHandle() const { return _handle; }

 Q_SIGNALS:
  void removeRequested(brumora::PlayerCard* card);
  // Alt+Up (-1) or Alt+Down (+1) in the row's field.
  void moveRequested(brumora::PlayerCard* card, int delta);
  void dragStarted(brumora::PlayerCard* card, QPoint global);
  void dragMoved(brumora::PlayerCard* card, QPoint global);
  void dragFinished(brumora::PlayerCard* card, QPoint global);
  void returnPressed(brumora::PlayerCard* card);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  team_rules::PlayerRowSeed _seed;
  int _index = 0;
  RowNumberBadge* _badge;
  LabeledField* _field;
  QToolButton* _remove;
  RowDragHandle* _handle;
};

}  // namespace brumora
