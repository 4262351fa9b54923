/*
 * Builds the bar at the top of the administrator's pages: a back button, a title that takes the
 * free width, and a row for actions at the right end. The title paints itself, so it can adapt its
 * font to the width it gets.
 */
#include "screens/admin/admin_page_bar.h"

#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace brumora {

namespace {

struct BarStyle {
  int height = 60;
  int padLeft = 8;
  int padRight = 8;
  int spacing = 8;
  int iconSize = 24;
};
constexpr BarStyle kBar;

// The title, cut with an ellipsis when the bar is narrow.
class TitleArea : public QWidget {
 public:
  TitleArea(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }
  // Lets the layout shrink the title down to nothing, so a long one never forces the window to
  // stay wide.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A smaller size before an ellipsis, so a narrow window keeps the title whole.
    QFont font = appFont(TextStyle::titleLarge);
    // A title 300 wide at the large size in an area of 250 is drawn at the medium size, and is cut
    // only if that does not fit either.
    if (QFontMetrics(font).horizontalAdvance(_text) > width()) font = appFont(TextStyle::titleMedium);
    p.setFont(font);
    p.setPen(themeColor(this, &ColorRoles::onSurface));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(QFontMetrics(font), _text, width()));
  }

 private:
  QString _text;
};

}  // namespace

AdminPageBar::AdminPageBar(const QString& title, QWidget* parent) : QWidget(parent), _title(title) {
  setFixedHeight(kBar.height);
  setAccessibleName(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kBar.padLeft, 0, kBar.padRight, 0);
  row->setSpacing(kBar.spacing);
  _back = makeAction(QStringLiteral("arrow_back"), QString(), this);
  _back->setObjectName(QStringLiteral("adminBack"));
  connect(_back, &QToolButton::clicked, this, [this] {
    // The route is looked up at the click, because the bar is built before its page is placed in
    // one. Without a route the click does nothing.
    if (Route* route = Route::of(this)) route->close();
  });
  row->addWidget(_back);
  _titleArea = new TitleArea(title, this);
  row->addWidget(_titleArea, 1);
  _actions = new QHBoxLayout;
  _actions->setSpacing(0);
  row->addLayout(_actions);
}

// Actions appear from left to right in the order they are added.
void AdminPageBar::addAction(QWidget* action) { _actions->addWidget(action); }

// The tooltip also serves as the accessible name. The button comes without a click handler, which
// the caller has to connect.
QToolButton* AdminPageBar::makeAction(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, &ColorRoles::onSurfaceVariant));
  button->setIconSize({kBar.iconSize, kBar.iconSize});
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace brumora
