#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QPlainTextEdit;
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

struct TabletCoachCommentSidePanelOptions {
  QString title;  // heading of the open panel, tooltip of the closed one
  QString hint;   // shown in the empty field
  QColor color;   // accent
  QString text;   // the note as the host holds it
  std::function<void(const QString& text)> onChanged;
  QString letter;  // shown on the closed panel
  double width = 220;
  double height = 125;
};

// A small collapsible note panel over a corner of the board area: a circle with a letter when
// closed, a titled note field when open. It keeps no note of its own: every edit goes to
// `onChanged`, and the host's `text` is what the ring shows.
class TabletCoachCommentSidePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TabletCoachCommentSidePanel(TabletCoachCommentSidePanelOptions options,
                                       QWidget* parent = nullptr);
  ~TabletCoachCommentSidePanel() override;

  // The host's new inputs: a text other than the field's replaces it; a text turned empty closes
  // the panel.
  void setOptions(TabletCoachCommentSidePanelOptions options);
  [[nodiscard]] const TabletCoachCommentSidePanelOptions& options() const { return _options; }

  // Keeps the panel's `corner` (of the panel itself, not its shadow) at `point` of the parent
  // while it grows and shrinks.
  void setAnchor(QPointF point, Qt::Corner corner);

  // Opening and closing animate unless animations are off (tests, restores).
  void setExpanded(bool expanded, bool animated = true);
  [[nodiscard]] bool isExpanded() const { return _expanded; }
  [[nodiscard]] QString displayLetter() const;
  [[nodiscard]] bool hasNote() const;
  // The panel's own rectangle in this widget, without the shadow's room.
  [[nodiscard]] QRectF panelRect() const;
  [[nodiscard]] QPlainTextEdit* field() const { return _field; }
  [[nodiscard]] QToolButton* closeButton() const { return _close; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildContent();
  void applyOptionsToContent();
  void applyGeometry();
  void setFade(double opacity);
  [[nodiscard]] QSizeF panelSize() const;
  [[nodiscard]] double cornerRadius() const;

  TabletCoachCommentSidePanelOptions _options;
  bool _expanded = false;
  double _openness = 0;  // 0 closed .. 1 open, eased
  double _fade = 0;      // opacity of the open content; the letter has the rest
  std::optional<std::pair<QPointF, Qt::Corner>> _anchor;
  bool _applyingHostText = false;
  bool _pressedOnCircle = false;

  QWidget* _content = nullptr;
  QGraphicsOpacityEffect* _contentOpacity = nullptr;
  QWidget* _dot = nullptr;
  QWidget* _title = nullptr;
  QToolButton* _close = nullptr;
  QWidget* _fieldFrame = nullptr;
  QPlainTextEdit* _field = nullptr;
  QVariantAnimation* _resizeAnimation = nullptr;
  QVariantAnimation* _fadeAnimation = nullptr;
};

}  // namespace brumora
