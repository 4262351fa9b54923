/*
 * Lays out a centred column with a title, an explanation, a selectable detail box and one or two
 * buttons, and keeps its colours in step with the theme. The constructor builds the widgets, wires
 * the buttons to the callbacks from the options and then calls applyColours, which runs again at
 * each theme change. The detail box reports its height for a given width, so the layout can give
 * it room for its whole text without scroll bars. The page fills its own background when it
 * paints.
 */
#include "frame/storage_page.h"

#include "ui/theme.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct StoragePageStyle {
  int maxWidth = 560;
  int margin = 32;
  int spacing = 16;
  int detailPadding = 12;
  int detailRadius = 8;
  int buttonSpacing = 8;
};

constexpr StoragePageStyle kStoragePageStyle;

// Plain text that wraps anywhere (paths have no spaces), selectable, exactly as tall as its text.
class DetailBox : public QTextEdit {
 public:
  DetailBox(const QString& text, QWidget* parent) : QTextEdit(parent) {
    // The style sheet in applyColours selects the box by this name; change both together or the
    // box loses its colours and rounded corners.
    setObjectName(QStringLiteral("storageDetail"));
    setReadOnly(true);
    setPlainText(text);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The padding is a margin of the document itself, so the height measured in heightForWidth
    // includes it.
    document()->setDocumentMargin(kStoragePageStyle.detailPadding);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Measures on a clone, because setting the text width on the live document would lay out what is
  // on screen anew. The height is rounded up, so a fractional last line is not cut off.
  [[nodiscard]] int heightForWidth(int width) const override {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    copy->setTextWidth(width);
    return static_cast<int>(std::ceil(copy->size().height()));
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {kStoragePageStyle.maxWidth, heightForWidth(kStoragePageStyle.maxWidth)};
  }
  // Lets the window shrink below the text's natural size instead of being held open by this box.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
};

}  // namespace

StoragePage::StoragePage(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("storagePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kStoragePageStyle.margin, kStoragePageStyle.margin, kStoragePageStyle.margin,
                            kStoragePageStyle.margin);
  // With the stretch of 2 at the bottom, spare height is split one to two: 300 spare pixels leave
  // 100 above the column and 200 below.
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setMaximumWidth(kStoragePageStyle.maxWidth);
  QSizePolicy columnPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  columnPolicy.setHeightForWidth(true);
  column->setSizePolicy(columnPolicy);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kStoragePageStyle.spacing);

  _title = new QLabel(options.title, column);
  _title->setFont(appFont(TextStyle::headlineSmall));
  _title->setWordWrap(true);
  _body = new QLabel(options.body, column);
  _body->setTextFormat(Qt::PlainText);  // names files and the system's errors
  _body->setFont(appFont(TextStyle::bodyLarge));
  _body->setWordWrap(true);
  _detail = new DetailBox(options.detail, column);
  _detail->setFont(appFont(TextStyle::bodyMedium));
  layout->addWidget(_title);
  layout->addWidget(_body);
  layout->addWidget(_detail);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(kStoragePageStyle.buttonSpacing);
  buttons->addStretch(1);
  // Without a label _secondary stays null, so users of secondaryButton() have to check for it.
  if (!options.secondaryLabel.isEmpty()) {
    _secondary = new QPushButton(options.secondaryLabel, column);
    setButtonVariant(_secondary, ButtonVariant::text);
    // The lambda holds its own copy of the callback, since `options` is gone once the constructor
    // returns. An empty callback makes the click do nothing.
    connect(_secondary, &QPushButton::clicked, this, [fn = options.onSecondary] {
      if (fn) fn();
    });
    buttons->addWidget(_secondary);
  }
  _primary = new QPushButton(options.primaryLabel, column);
  setButtonVariant(_primary, ButtonVariant::filled);
  _primary->setDefault(true);
  connect(_primary, &QPushButton::clicked, this, [fn = options.onPrimary] {
    if (fn) fn();
  });
  buttons->addWidget(_primary);
  layout->addLayout(buttons);

  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // 100 against 1 on either side gives the column nearly all the width (about 490 of 500 pixels)
  // until its maximum of 560 is reached; beyond that the sides take the rest, which centres it.
  row->addWidget(column, 100);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(2);
  // Has to come after the title, body and detail exist, as it styles all three.
  applyColours();
  connect(&AppTheme::of(this), &AppTheme::changed, this, [this] {
    applyColours();
    update();
  });
  _primary->setFocus();
}

QString StoragePage::detailText() const { return _detail->toPlainText(); }

void StoragePage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(this, &ColorRoles::surface));
}

void StoragePage::applyColours() {
  const ColorRoles& roles = AppTheme::of(this).roles();
  // name() gives "#rrggbb", so an alpha value in a colour role does not reach the style sheet.
  _title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(roles.onSurface).name()));
  _body->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(roles.onSurfaceVariant).name()));
  // Padding stays 0 here because the document margin already provides it; a value here would add
  // space that heightForWidth does not count.
  _detail->setStyleSheet(QStringLiteral("QTextEdit#storageDetail { color: %1; background: %2; border: none; padding: 0px; border-radius: %3px; }")
                             .arg(QColor::fromRgba(roles.onSurface).name(),
                                  QColor::fromRgba(roles.surfaceContainerHighest).name())
                             .arg(kStoragePageStyle.detailRadius));
}

}  // namespace brumora
