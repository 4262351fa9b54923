#pragma once

#include <QAbstractButton>

namespace brumora {

class TutorialController;

// The settings row that opens the lesson hub: a graduation cap, the title over a short line and
// a chevron. Exists only in the Russian interface (no space otherwise).
class TutorialSettingsTile : public QAbstractButton {
  Q_OBJECT

 public:
  // `controller`: the one whose entry points open the hub (none: the one of the tile's window).
  explicit TutorialSettingsTile(QWidget* parent = nullptr, TutorialController* controller = nullptr);

  // A press opens the hub (the launcher has installed its entry points).
  [[nodiscard]] bool opensHub() const;

  // Takes the interface language's texts and shows or hides the row.
  void retranslate();
  [[nodiscard]] QString title() const { return _title; }
  [[nodiscard]] QString subtitle() const { return _subtitle; }
  // Room before the icon and after the chevron, to line up with the rows around the tile.
  void setSidePadding(int padding);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _title;
  QString _subtitle;
  bool _hovered = false;
  int _sidePadding;
  [[nodiscard]] TutorialController* controller() const;

  TutorialController* _controller;
};

}  // namespace brumora
