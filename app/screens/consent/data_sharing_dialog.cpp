/*
 * Builds the consent question as a widget and carries its answer back to the caller. showAndApply
 * awaits ask, ask pushes the dialog's route onto the navigator, and a click on either button
 * closes that route with true or false, which becomes the awaited value. A close without a button
 * gives an empty optional, and the service is then left alone.
 */
#include "screens/consent/data_sharing_dialog.h"

#include "l10n/app_locale.h"
#include "platform/url_launcher.h"
#include "services/privacy/data_sharing_service.h"
#include "ui/dialog_body_scroll_area.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct ConsentDialogStyle {
  int padding = 24;
  int titleGap = 16;
  int bulletGap = 8;       // between the body text and the first bullet, and between bullets
  int bulletIndent = 4;
  int dotSize = 6;
  int dotTextGap = 12;
  int footnoteGap = 16;
  int linkGap = 4;
  int actionsGap = 24;
  int actionSpacing = 12;
};
constexpr ConsentDialogStyle kStyle;

// A small dot in the primary colour, centred on the first line of its bullet text.
class BulletDot : public QWidget {
 public:
  // The widget is as tall as a line of text, not as the dot, so centring the dot in it lines it up
  // with the first text line when the row puts it at the top.
  explicit BulletDot(int lineHeight) {
    setFixedSize(kStyle.dotSize, lineHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(this, &ColorRoles::primary));
    QRectF dot(0, 0, kStyle.dotSize, kStyle.dotSize);
    dot.moveCenter(QRectF(rect()).center());
    p.drawEllipse(dot);
  }
};

// Underlined text in the primary colour that acts on a click, Enter or Space.
class LinkLabel : public QLabel {
 public:
  LinkLabel(const QString& text, std::function<void()> onActivate)
      : QLabel(text), _onActivate(std::move(onActivate)) {
    QFont font = appFont(TextStyle::bodySmall);
    font.setUnderline(true);
    setFont(font);
    setProperty("textRole", QStringLiteral("primary"));
    setCursor(Qt::PointingHandCursor);
    // A QLabel takes no focus by default; without this Tab would pass over the link and
    // keyPressEvent would not run.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that got the press, even when the pointer has left it, so
    // the position check lets the user cancel by dragging off the link.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      _onActivate();
      return;
    }
    QLabel::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      _onActivate();
      return;
    }
    QLabel::keyPressEvent(event);
  }

 private:
  std::function<void()> _onActivate;
};


QLabel* wrappedLabel(const QString& text, TextStyle style, const char* role, const QString& name) {
  auto* label = new QLabel(keepDashesAttached(text));
  label->setWordWrap(true);
  label->setFont(appFont(style));
  if (role != nullptr) label->setProperty("textRole", QString::fromLatin1(role));
  label->setObjectName(name);
  return label;
}

}  // namespace

DataSharingDialog::DataSharingDialog(DataSharingDialogOptions options,
                                     std::function<void(bool allowed)> answer, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const AppStrings& s = AppLocale::s();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.padding, kStyle.padding, kStyle.padding, kStyle.padding);
  column->setSpacing(0);

  QLabel* title = wrappedLabel(s.dataSharingTitle(), TextStyle::headlineSmall, nullptr,
                               QStringLiteral("dialogTitle"));
  column->addWidget(title);
  column->addSpacing(kStyle.titleGap);

  auto* body = new QWidget();
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(kStyle.bulletGap);
  bodyColumn->addWidget(wrappedLabel(s.dataSharingBody(), TextStyle::bodyMedium, "variant",
                                     QStringLiteral("dataSharingBody")));
  const int lineHeight = QFontMetrics(appFont(TextStyle::bodyMedium)).height();
  for (const QString& point : {s.dataSharingCrashes(), s.dataSharingLogs(), s.dataSharingGames()}) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(kStyle.bulletIndent, 0, 0, 0);
    row->setSpacing(kStyle.dotTextGap);
    row->addWidget(new BulletDot(lineHeight), 0, Qt::AlignTop);
    row->addWidget(wrappedLabel(point, TextStyle::bodyMedium, nullptr, QStringLiteral("dataSharingPoint")), 1);
    bodyColumn->addLayout(row);
  }
  // The column already puts 8 between neighbours, so only the rest is added: 16 - 8 = 8. For the
  // link below the same sum is negative, 4 - 8 = -4, because its gap is smaller than the spacing.
  bodyColumn->addSpacing(kStyle.footnoteGap - kStyle.bulletGap);
  bodyColumn->addWidget(wrappedLabel(s.dataSharingFootnote(), TextStyle::bodySmall, "variant",
                                     QStringLiteral("dataSharingFootnote")));
  bodyColumn->addSpacing(kStyle.linkGap - kStyle.bulletGap);
  auto* link = new LinkLabel(s.privacyPolicy(), [this] { openPrivacyPolicy(); });
  link->setObjectName(QStringLiteral("privacyLink"));
  bodyColumn->addWidget(link, 0, Qt::AlignLeft);
  // Only the body scrolls. It takes the stretch, so the title and the buttons stay in view when
  // the window is too low for the whole text.
  column->addWidget(new DialogBodyScrollArea(body), 1);

  column->addSpacing(kStyle.actionsGap);
  auto* actions = new QHBoxLayout();
  actions->setSpacing(kStyle.actionSpacing);
  auto* deny = new QPushButton(s.dataSharingDeny());
  deny->setObjectName(QStringLiteral("denyButton"));
  setButtonVariant(deny, ButtonVariant::outlined);
  auto* allow = new QPushButton(s.dataSharingAllow());
  allow->setObjectName(QStringLiteral("allowButton"));
  setButtonVariant(allow, ButtonVariant::filled);
  allow->setDefault(true);
  for (QPushButton* button : {deny, allow}) {
    button->setCursor(Qt::PointingHandCursor);
    // The width hint is ignored and both buttons have stretch 1, so they come out equally wide
    // however long their texts are: in a row of 312, (312 - 12) / 2 = 150 each.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    actions->addWidget(button, 1);
  }
  connect(deny, &QPushButton::clicked, this, [answer] { answer(false); });
  connect(allow, &QPushButton::clicked, this, [answer] { answer(true); });
  column->addLayout(actions);
}

void DataSharingDialog::openPrivacyPolicy() {
  if (_options.launcher == nullptr) return;
  QCoro::Task<bool> opening =
      openHttpsLink(*_options.launcher, _options.privacyUrl, QStringLiteral("[DataSharingDialog]"));
  (void)opening;
}

std::unique_ptr<DialogRoute> DataSharingDialog::route(DataSharingDialogOptions options) {
  // The widget needs the route for its callback and the route needs the widget to be built, so the
  // callback gets an empty holder that is filled once the route exists. The QPointer in it turns
  // null when the route is destroyed, and a late click then does nothing.
  auto holder = std::make_shared<QPointer<DialogRoute>>();
  auto* content = new DataSharingDialog(std::move(options), [holder](bool allowed) {
    if (*holder) (*holder)->close(allowed);
  });
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = false, .name = QStringLiteral("dataSharing")});
  *holder = route.get();
  return route;
}

QCoro::Task<std::optional<bool>> DataSharingDialog::ask(AppNavigator& navigator,
                                                        DataSharingDialogOptions options) {
  auto answer = navigator.push<bool>(route(std::move(options)));
  co_return co_await std::move(answer);
}

QCoro::Task<> DataSharingDialog::showAndApply(AppNavigator& navigator, DataSharingService& service,
                                              DataSharingDialogOptions options) {
  // The service may be destroyed while the question is open; the plain reference cannot show that
  // after the await, the QPointer can.
  QPointer<DataSharingService> guard(&service);
  const std::optional<bool> answer = co_await ask(navigator, std::move(options));
  // This tests whether there is an answer, not which one: Not now gives false, passes here and
  // reaches the service.
  if (!answer || !guard) co_return;
  co_await service.set(*answer);
}

}  // namespace brumora
