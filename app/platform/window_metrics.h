#pragma once

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QSizeF>

class QWidget;

namespace brumora {

// What the window tells about its room: its logical size, device pixel ratio, the insets of
// system bars and the height an on-screen keyboard covers at the bottom. `changed` is emitted
// whenever one of them changes.
class WindowMetrics : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Empty while no window is known.
  [[nodiscard]] virtual QSizeF logicalSize() const = 0;
  [[nodiscard]] virtual qreal devicePixelRatio() const = 0;
  [[nodiscard]] virtual QMarginsF systemInsets() const = 0;
  [[nodiscard]] virtual qreal keyboardInset() const = 0;

  // The bottom the content keeps clear of: the larger of the system bar and the keyboard.
  [[nodiscard]] qreal bottomInset() const;

 Q_SIGNALS:
  void changed();
};

// The metrics of a desktop widget: its size and pixel ratio; no system bars lie over a desktop
// window and no keyboard slides over it, so both insets are 0.
class WidgetWindowMetrics : public WindowMetrics {
  Q_OBJECT

 public:
  explicit WidgetWindowMetrics(QWidget* widget);

  [[nodiscard]] QSizeF logicalSize() const override;
  [[nodiscard]] qreal devicePixelRatio() const override;
  [[nodiscard]] QMarginsF systemInsets() const override { return {}; }
  [[nodiscard]] qreal keyboardInset() const override { return 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> _widget;
};

// Metrics set by hand (tests): a window of any size with bars and a keyboard.
class FakeWindowMetrics : public WindowMetrics {
  Q_OBJECT

 public:
  using WindowMetrics::WindowMetrics;

  [[nodiscard]] QSizeF logicalSize() const override { return _size; }
  [[nodiscard]] qreal devicePixelRatio() const override { return _ratio; }
  [[nodiscard]] QMarginsF systemInsets() const override { return _insets; }
  [[nodiscard]] qreal keyboardInset() const override { return _keyboard; }

  void setLogicalSize(QSizeF size);
  void setSystemInsets(QMarginsF insets);
  void setKeyboardInset(qreal inset);

 private:
  QSizeF _size;
  qreal _ratio = 1;
  QMarginsF _insets;
  qreal _keyboard = 0;
};

}  // namespace brumora
