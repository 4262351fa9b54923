/*
 * Builds a page's top bar, a row that starts with a back arrow, and hands back plain pointers to
 * its parts. Qt's parent chain from the page owns the widgets, so the returned struct can be
 * copied or dropped freely.
 */
#include "ui/back_app_bar.h"

#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace brumora {

BackAppBar BackAppBar::build(QWidget* page, const BackAppBarStyle& style) {
  BackAppBar parts;
  parts.bar = new QWidget(page);
  parts.bar->setFixedHeight(style.height);
  parts.row = new QHBoxLayout(parts.bar);
  parts.row->setContentsMargins(style.padLeft, 0, style.padRight, 0);
  parts.row->setSpacing(style.gap);
  parts.back = new QToolButton(parts.bar);
  if (!style.backName.isEmpty()) parts.back->setObjectName(style.backName);
  parts.back->setIcon(materialIcon(QStringLiteral("arrow_back"), &ColorRoles::onSurface));
  parts.back->setIconSize({style.iconSize, style.iconSize});
  if (style.autoRaise) parts.back->setAutoRaise(true);
  if (style.buttonSide > 0) parts.back->setFixedSize(style.buttonSide, style.buttonSide);
  parts.back->setCursor(Qt::PointingHandCursor);
  if (style.closesRoute) {
    // The route is looked up at press time, so the bar may be built before its page belongs to a
    // route; when none is found the press does nothing.
    QObject::connect(parts.back, &QToolButton::clicked, page, [page] {
      if (Route* route = Route::of(page)) route->close();
    });
  }
  parts.row->addWidget(parts.back);
  return parts;
}

// Stretch 1 against the arrow's 0 gives the title the leftover width.
void BackAppBar::addTitle(QWidget* title) const { row->addWidget(title, 1); }

}  // namespace brumora
