#pragma once

#include "screens/review/review_selector_row.h"
#include "ui/focus_ring.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace brumora {

// A step arrow: a tap steps once; held, it steps every `timing.repeat` from the moment the long
// press is recognised until the press ends or a step does not move. In the Tab order; Enter or
// Space steps once (held, the key's own repeat steps on).
class ReviewStepButton : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  ReviewStepButton(QString icon, const QString& tooltip, std::function<bool()> onStep,
                   ReviewPressTiming timing = {}, QWidget* parent = nullptr);
  ~ReviewStepButton() override;

  void setOnStep(std::function<bool()> onStep) { _onStep = std::move(onStep); }
  void setTooltipText(const QString& tooltip) { setToolTip(tooltip); }
  [[nodiscard]] bool isRepeating() const { return _repeat.isActive(); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QRectF focusRingRect() const override { return QRectF(rect()); }
  [[nodiscard]] qreal focusRingRadius() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _startRepeat();
  void _stopRepeat();

  QString _icon;
  std::function<bool()> _onStep;
  QTimer _longPress;
  QTimer _repeat;
  bool _pressed = false;
  bool _held = false;
};

// The previous and next arrows with the shot's note between them.
class ReviewStepNav : public QWidget {
  Q_OBJECT

 public:
  ReviewStepNav(std::optional<QString> note, std::function<bool(int)> onStep,
                ReviewPressTiming timing = {}, QWidget* parent = nullptr);

  void setNote(std::optional<QString> note);
  void setOnStep(std::function<bool(int)> onStep) { _onStep = std::move(onStep); }
  void retranslate();
  [[nodiscard]] ReviewStepButton* previousButton() const { return _prev; }
  [[nodiscard]] ReviewStepButton* nextButton() const { return _next; }
  // The text shown between the arrows (empty for a blank note).
  [[nodiscard]] QString shownNote() const;

 private:
  std::function<bool(int)> _onStep;
  ReviewStepButton* _prev;
  ReviewStepButton* _next;
  class NoteText;
  NoteText* _note;
};

}  // namespace brumora
