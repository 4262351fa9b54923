#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QFont>
#include <QWidget>

#include <chrono>
#include <optional>
#include <utility>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVariantAnimation;

namespace brumora {

// Sizes, opacities and timings of the coach's note panels.
struct TabletPanelStyle {
  double closedDiameter = 38;
  double openRadius = 12;
  double dotSize = 7;
  std::chrono::milliseconds resizeDuration{220};
  std::chrono::milliseconds fadeDuration{180};
  double backgroundOpacityDark = 0.94;
  double backgroundOpacityLight = 0.97;
  double borderOpacityOpen = 0.5;
  double borderOpacityClosedWithNote = 0.85;
  double borderOpacityClosed = 0.4;
  double borderWidth = 1.2;
  double noteRingWidth = 1.8;
  double shadowOpacityDark = 0.3;
  double shadowOpacityLight = 0.1;
  double shadowDown = 2;
  double shadowBlurOpen = 8;
  double shadowBlurClosed = 5;
  QMargins shadowMargins{4, 2, 4, 6};  // room around the panel for the widest shadow
  int padding = 10;
  int headerSpacing = 6;
  int closeButtonSize = 24;
  int closeIconSize = 18;
  double fieldRadius = 8;
  double fieldFillOpacity = 0.05;
  double fieldBorderOpacity = 0.2;
  double fieldBorderWidth = 1;
  double fieldFocusBorderWidth = 1.2;
};

inline const TabletPanelStyle kTabletPanelStyle{};

// What the frame of a note panel shows.
struct TabletSidePanelLook {
  QString title;   // heading of the open panel, tooltip of the closed one
  QColor color;    // accent: dot, title, letter and frame
  QString letter;  // shown on the closed panel
  double width = 220;
  double height = 125;

  bool operator==(const TabletSidePanelLook&) const = default;
};

// The frame the coach's note panels share: a circle with a letter when closed, a rounded card
// of `width` x `height` when open, a soft shadow, and the size and fade animations between the
// two. Subclasses hand in the open form's content and say whether there is a note. Taps on the
// panel never reach what lies under it; a tap on the closed circle opens it.
// The open panel's title font: `base`, else up to three pixels smaller so `title` fits `width`;
// the smallest when even that does not fit (the title is then cut with an ellipsis).
[[nodiscard]] QFont tabletPanelTitleFont(const QString& title, QFont base, qreal width);

class TabletSidePanelFrame : public QWidget {
  Q_OBJECT

 public:
  ~TabletSidePanelFrame() override;

  // Keeps the panel's `corner` (of the panel itself, not its shadow) at `point` of the parent
  // while it grows and shrinks.
  void setAnchor(QPointF point, Qt::Corner corner);
  // Opening and closing animate unless animations are off (tests, restores).
  void setExpanded(bool expanded, bool animated = true);
  [[nodiscard]] bool isExpanded() const { return _expanded; }
  [[nodiscard]] QString displayLetter() const;
  // Whether the closed circle wears the note ring.
  [[nodiscard]] virtual bool hasNote() const = 0;
  // The panel's own rectangle in this widget, without the shadow's room.
  [[nodiscard]] QRectF panelRect() const;
  // The title of the open panel (none before the content is made).
  [[nodiscard]] QWidget* titleWidget() const { return _title; }
  // The title's line under the header; shown only when the title does not fit in the header.
  [[nodiscard]] QLabel* titleBelow() const { return _titleBelow; }
  // Whether the header row shows the whole title (else the line under it does).
  [[nodiscard]] bool titleInHeader() const { return _titleInHeader; }
  // The accent as the panel draws its dot, title, letter and frame: the look's colour, made
  // lighter or darker where it would not read on the panel's fill in the current theme.
  [[nodiscard]] QColor inkColor() const;

 protected:
  TabletSidePanelFrame(TabletSidePanelLook look, bool expanded, QWidget* parent);

  [[nodiscard]] const TabletSidePanelLook& look() const { return _look; }
  void setLook(TabletSidePanelLook look);
  // The open form, `width` x `height`, uncovered as the panel grows. Called once.
  void setContent(QWidget* content);
  // A header row: the dot and the title; the caller adds its buttons after them.
  [[nodiscard]] QHBoxLayout* makeHeader(QWidget* content);
  // The title's own line under the header, used when the title does not fit beside the buttons
  // (a narrow panel): the caller puts it right after the header.
  [[nodiscard]] QLabel* makeTitleBelow(QWidget* content);
  [[nodiscard]] QToolButton* makeIconButton(QWidget* content, const QString& icon);
  // Called after the look, the open state or the theme changed.
  virtual void refreshContent() {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  // Puts the title in the header when it fits there, else on its own line.
  void placeTitle();
  void applyGeometry();
  void setFade(double opacity);
  [[nodiscard]] QSizeF panelSize() const;
  [[nodiscard]] double cornerRadius() const;

  TabletSidePanelLook _look;
  bool _expanded = false;
  double _openness = 0;  // 0 closed .. 1 open, eased
  double _fade = 0;      // opacity of the open content; the letter has the rest
  std::optional<std::pair<QPointF, Qt::Corner>> _anchor;
  bool _pressedOnCircle = false;

  QWidget* _content = nullptr;
  QGraphicsOpacityEffect* _contentOpacity = nullptr;
  QWidget* _dot = nullptr;
  QWidget* _title = nullptr;
  QLabel* _titleBelow = nullptr;
  bool _titleInHeader = true;
  QVariantAnimation* _resizeAnimation = nullptr;
  QVariantAnimation* _fadeAnimation = nullptr;
};

// The box a panel's note sits in: a light fill and a faint accent border, a firmer one while
// `focusWatched` has the focus.
class TabletPanelNoteFrame : public QWidget {
 public:
  TabletPanelNoteFrame(QWidget* parent, QWidget* focusWatched, double borderOpacity);
  void setColor(const QColor& color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* _watched;
  double _borderOpacity;
  QColor _color;
};

}  // namespace brumora
