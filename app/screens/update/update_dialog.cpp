/*
 * Builds the update prompt in a forced or an optional form, chosen by offer.forced, and wraps it
 * in a popup route. The constructor only lays out the widgets and ties the buttons to two
 * callbacks, so it knows nothing of routes or browsers. UpdateDialog::route supplies those
 * callbacks: one opens the link, the other closes the route. It also shuts the two other ways out,
 * the tap outside and the back action, when the update is forced.
 */
#include "screens/update/update_dialog.h"

#include "platform/url_launcher.h"
#include "ui/icons.h"
#include "ui/name_label.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct UpdateDialogStyle {
  int padding = 24;
  int iconSize = 28;
  int iconGap = 12;
  int titleGap = 16;
  int actionsGap = 24;
  int actionSpacing = 8;
  int buttonIconSize = 18;
};
constexpr UpdateDialogStyle kStyle;

// A Material icon in a colour role, read at paint time so a theme switch repaints it.
class RoleIcon : public QWidget {
 public:
  // The glyph is looked up once, since the name never changes, while the colour stays a role to be
  // resolved on each paint.
  RoleIcon(const QString& name, ColorRole role) : _glyph(materialGlyph(name)), _role(role) {
    setFixedSize(kStyle.iconSize, kStyle.iconSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(materialIconFont(kStyle.iconSize));
    p.setPen(themeColor(this, _role));
    // fromUcs4 turns the single code point into UTF-16, also when it needs two code units.
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&_glyph, 1));
  }

 private:
  char32_t _glyph;
  ColorRole _role;
};

}  // namespace

UpdateDialog::UpdateDialog(const UpdateOffer& offer, std::function<void()> onUpdate,
                           std::function<void()> onLater, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.padding, kStyle.padding, kStyle.padding, kStyle.padding);
  // With no spacing of its own the column has just the gaps added explicitly below: 16 under the
  // heading and 24 above the buttons.
  column->setSpacing(0);

  auto* heading = new QHBoxLayout();
  heading->setSpacing(kStyle.iconGap);
  auto* icon = offer.forced ? new RoleIcon(QStringLiteral("system_update"), &ColorRoles::error)
                            : new RoleIcon(QStringLiteral("new_releases"), &ColorRoles::primary);
  icon->setObjectName(QStringLiteral("updateIcon"));
  heading->addWidget(icon, 0, Qt::AlignVCenter);
  auto* title = new QLabel(offer.forced ? QStringLiteral("Требуется обновление")
                                        : QStringLiteral("Доступно обновление"));
  QFont titleFont = appFont(TextStyle::titleLarge);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setWordWrap(true);
  title->setObjectName(QStringLiteral("dialogTitle"));
  heading->addWidget(title, 1);
  column->addLayout(heading);
  column->addSpacing(kStyle.titleGap);

  // The plus signs bind tighter than the conditional, so the version and the text after it belong
  // to the optional message alone. Version 2.1 gives "Доступна версия 2.1 с улучшениями…"; the
  // forced text names no version.
  const QString text =
      offer.forced
          ? QStringLiteral("Эта версия приложения устарела и больше не поддерживается. Пожалуйста, "
                           "обновите приложение, чтобы продолжить работу.")
          : QStringLiteral("Доступна версия ") + offer.latestVersion +
                QStringLiteral(" с улучшениями и исправлениями. Рекомендуем обновить приложение.");
  // The version text comes from the back end: shown as it stands, broken anywhere if it must be.
  auto* message = new NameLabel(keepDashesAttached(text));
  message->setFont(appFont(TextStyle::bodyMedium));
  message->setProperty("textRole", QStringLiteral("variant"));
  message->setObjectName(QStringLiteral("dialogMessage"));
  column->addWidget(message);
  column->addSpacing(kStyle.actionsGap);

  auto* actions = new QHBoxLayout();
  actions->setSpacing(kStyle.actionSpacing);
  // This stretch and its twin after the last button share the spare width equally, which centres
  // the buttons.
  actions->addStretch(1);
  if (!offer.forced) {
    auto* later = new QPushButton(QStringLiteral("Позже"));
    later->setObjectName(QStringLiteral("laterButton"));
    setButtonVariant(later, ButtonVariant::text);
    later->setCursor(Qt::PointingHandCursor);
    // Passing this as the context ends the connection together with the dialog. The callback is
    // called without a test for emptiness, so an optional offer needs a real onLater; a forced one
    // never uses it.
    connect(later, &QPushButton::clicked, this, [onLater] { onLater(); });
    actions->addWidget(later);
  }
  auto* update = new QPushButton(QStringLiteral("Обновить"));
  update->setObjectName(QStringLiteral("updateButton"));
  setButtonVariant(update, offer.forced ? ButtonVariant::danger : ButtonVariant::filled);
  update->setIcon(materialIcon(QStringLiteral("download"),
                               offer.forced ? &ColorRoles::onError : &ColorRoles::onPrimary));
  update->setIconSize(QSize(kStyle.buttonIconSize, kStyle.buttonIconSize));
  update->setCursor(Qt::PointingHandCursor);
  update->setDefault(true);
  connect(update, &QPushButton::clicked, this, [onUpdate] { onUpdate(); });
  actions->addWidget(update);
  actions->addStretch(1);
  column->addLayout(actions);
}

std::unique_ptr<DialogRoute> UpdateDialog::route(const UpdateOffer& offer, UrlLauncher* launcher) {
  // The later callback has to close a route that can only be built after the content holding that
  // callback. The shared holder breaks this circle: it is captured empty and filled once the route
  // exists. Being a QPointer, it turns null when the route is destroyed, and the callback then
  // does nothing.
  auto holder = std::make_shared<QPointer<DialogRoute>>();
  const QUrl address(offer.updateUrl);
  auto* content = new UpdateDialog(
      offer,
      [launcher, address] {
        // Without a launcher the button does nothing. The pointer is kept as given, so a launcher
        // must outlive the dialog.
        if (launcher == nullptr) return;
        // A QCoro task starts at once and runs on after its handle is dropped, so the click
        // handler returns without waiting for the browser.
        QCoro::Task<bool> opening = openHttpsLink(*launcher, address, QStringLiteral("[VersionCheck]"));
        (void)opening;
      },
      [holder] {
        if (*holder) (*holder)->close();
      });
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = !offer.forced, .name = QStringLiteral("updateDialog")});
  // The back action leaves a forced dialog where it is.
  if (offer.forced) route->setBackHandler([] { return true; });
  *holder = route.get();
  return route;
}

}  // namespace brumora
