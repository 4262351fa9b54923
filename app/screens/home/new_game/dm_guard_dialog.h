#pragma once

#include "models/dm_guard_placement.h"
#include "screens/home/new_game/new_game_rules.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QPushButton;

namespace brumora {

class AppNavigator;

// Draws the end of the sheet with the guard marks, the hammer side's stone and the eight guard
// positions, the selected one holding the guard.
struct DmGuardSheetPainter {
  DmGuardSheetGeometry geometry;
  DmGuardPlacement selected = kDefaultDmGuardPlacement;
  QString guardSide;
  QString hammerSide;
  bool dark = false;

  void paint(QPainter& painter, QSizeF size) const;
  // Whether a drawing at an unchanged size must be redone.
  [[nodiscard]] bool shouldRepaint(const DmGuardSheetPainter& old) const;
};

// The sheet drawing that turns a tap into the nearest guard position.
class DmGuardSheetViewer : public QWidget {
  Q_OBJECT

 public:
  DmGuardSheetViewer(DmGuardPlacement selected, std::function<void(DmGuardPlacement)> onTap,
                     QString guardSide, QString hammerSide, QWidget* parent = nullptr);

  void setSelected(DmGuardPlacement placement);
  [[nodiscard]] const DmGuardSheetGeometry& sheetGeometry() const { return _painter.geometry; }
  [[nodiscard]] int paintCount() const { return _paints; }
  [[nodiscard]] QSize sizeHint() const override { return {300, 360}; }
  [[nodiscard]] QSize minimumSizeHint() const override { return {160, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setPainter(DmGuardSheetPainter next);

  DmGuardSheetPainter _painter;
  std::function<void(DmGuardPlacement)> _onTap;
  int _paints = 0;
};

// The guard placement dialog's body: header, sheet, the selection's card and the buttons.
class DmGuardSelectionDialog : public QWidget {
  Q_OBJECT

 public:
  DmGuardSelectionDialog(QString hammerSide, DmGuardDialogLayout layout, QWidget* parent = nullptr);

  [[nodiscard]] DmGuardPlacement selected() const { return _selected; }
  [[nodiscard]] DmGuardSheetViewer* viewer() const { return _viewer; }
  [[nodiscard]] QPushButton* confirmButton() const { return _confirm; }
  [[nodiscard]] QPushButton* cancelButton() const { return _cancel; }
  [[nodiscard]] QStringList infoLines() const;
  [[nodiscard]] const DmGuardDialogLayout& layoutRule() const { return _layout; }

 Q_SIGNALS:
  void confirmed(brumora::DmGuardPlacement placement);
  void cancelled();

 private:
  void _onPositionTapped(DmGuardPlacement placement);
  void refresh();

  DmGuardDialogLayout _layout;
  DmGuardPlacement _selected = kDefaultDmGuardPlacement;
  DmGuardSheetViewer* _viewer;
  QLabel* _badge;
  QLabel* _line1;
  QLabel* _line2;
  QPushButton* _cancel;
  QPushButton* _confirm;
};

// Asks for the guard position of a mixed-doubles game; none when cancelled. An outside click
// does not close it; Esc cancels.
QCoro::Task<std::optional<DmGuardPlacement>> showDmGuardSelectionDialog(AppNavigator& navigator,
                                                                        QString hammerColor);

}  // namespace brumora
