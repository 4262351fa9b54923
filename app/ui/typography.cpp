/*
 * Helps text read well: two functions rewrite strings for wrapping and tooltips, and an event
 * filter keeps a layout's content in a centred column as its widget resizes.
 */
#include "ui/typography.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>

namespace brumora {

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// Sets the side margins of a layout from its widget's width on every resize.
class ReadableWidth : public QObject {
 public:
  ReadableWidth(QWidget* widget, QBoxLayout* layout, int maxWidth, int padding)
      : QObject(widget), _layout(layout), _maxWidth(maxWidth), _padding(padding) {
    widget->installEventFilter(this);
    apply(widget->width());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning the base result lets the widget still handle the resize itself.
    if (event->type() == QEvent::Resize) apply(static_cast<QWidget*>(watched)->width());
    return QObject::eventFilter(watched, event);
  }

 private:
  void apply(int width) {
    // The layout may be deleted before its widget; the QPointer is then null.
    if (!_layout) return;
    // With maxWidth 600 and padding 16, width 1000 gives margins of 200; width 500 gives -50, so
    // the padding wins.
    const int side = qMax(_padding, (width - _maxWidth) / 2);
    QMargins margins = _layout->contentsMargins();
    if (margins.left() == side && margins.right() == side) return;
    margins.setLeft(side);
    margins.setRight(side);
    _layout->setContentsMargins(margins);
  }

  QPointer<QBoxLayout> _layout;
  int _maxWidth;
  int _padding;
};

}  // namespace

QString keepDashesAttached(const QString& text) {
  QString result = text;
  // Starts at 1 because each dash looks at the character before it; replacing one for one keeps
  // the indices valid.
  for (qsizetype i = 1; i < result.size(); ++i) {
    const QChar c = result.at(i);
    if ((c == QChar(0x2014) || c == QChar(0x2013)) && result.at(i - 1) == QLatin1Char(' ')) {
      result[i - 1] = kNoBreakSpace;
    }
  }
  return result;
}

QString plainToolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void keepReadableWidth(QWidget* widget, QBoxLayout* layout, int maxWidth, int padding) {
  // The widget is the filter's parent and deletes it.
  new ReadableWidth(widget, layout, maxWidth, padding);
}

}  // namespace brumora
