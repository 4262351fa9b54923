/*
 * Builds the question about another account's data on this device and hands the answer back to a
 * waiting coroutine. The constructor lays out the texts and buttons, and each button passes its
 * choice to the callback it was given. The route wraps that widget and makes the callback close
 * the route with the choice, which is the value the coroutine waits for.
 */
#include "screens/shell/account_switch_dialog.h"

#include "l10n/app_locale.h"
#include "ui/dialog_body_scroll_area.h"
#include "ui/app_navigator.h"
#include "ui/name_label.h"
#include "ui/overflow_bar.h"
#include "ui/popup_route.h"
#include "ui/theme.h"
#include "ui/typography.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

// The outer column has zero spacing, so its gaps are exactly the ones added by hand: 16 under the
// title, 24 above the buttons.
struct AccountSwitchDialogStyle {
  int padding = 24;
  int titleGap = 16;
  int paragraphGap = 12;
  int actionsGap = 24;
  int actionSpacing = 8;
};
constexpr AccountSwitchDialogStyle kAccountSwitchDialogStyle;


// An empty role leaves the property unset, as for the title. The label has no parent yet; the
// layout it is added to gives it one.
QLabel* paragraph(const QString& text, TextStyle style, const QString& role, const QString& name) {
  // Names the account: shown as it stands, broken anywhere if it must be.
  auto* label = new NameLabel(keepDashesAttached(text));
  label->setFont(appFont(style));
  if (!role.isEmpty()) label->setProperty("textRole", role);
  label->setObjectName(name);
  return label;
}

}  // namespace

AccountSwitchDialog::AccountSwitchDialog(const QString& accountName, const AccountSwitchInfo& info,
                                         std::function<void(AccountSwitchChoice)> answer, QWidget* parent)
    : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kAccountSwitchDialogStyle.padding, kAccountSwitchDialogStyle.padding,
                             kAccountSwitchDialogStyle.padding, kAccountSwitchDialogStyle.padding);
  column->setSpacing(0);
  column->addWidget(paragraph(s.accountSwitchTitle(), TextStyle::headlineSmall, {}, QStringLiteral("dialogTitle")));
  column->addSpacing(kAccountSwitchDialogStyle.titleGap);

  // Only the paragraphs go into the scroll area; the title and the buttons stay outside it and so
  // remain in view when a long text has to scroll.
  auto* paragraphs = new QWidget();
  auto* text = new QVBoxLayout(paragraphs);
  text->setContentsMargins(0, 0, 0, 0);
  text->setSpacing(kAccountSwitchDialogStyle.paragraphGap);
  _body = paragraph(s.accountSwitchBody(info.games, info.teams, info.tournaments, info.tactics, accountName),
                    TextStyle::bodyMedium, QStringLiteral("variant"), QStringLiteral("accountSwitchBody"));
  text->addWidget(_body);
  if (info.hasUnsent) {
    _unsent = paragraph(s.accountSwitchUnsent(), TextStyle::bodyMedium, QStringLiteral("error"),
                        QStringLiteral("accountSwitchUnsent"));
    text->addWidget(_unsent);
  }
  text->addStretch(1);
  column->addWidget(new DialogBodyScrollArea(paragraphs), 1);
  column->addSpacing(kAccountSwitchDialogStyle.actionsGap);

  auto* bar = new OverflowBar();
  bar->setSpacing(kAccountSwitchDialogStyle.actionSpacing);
  // The click handler outlives the constructor, so it copies the callback and the choice; a
  // reference to either would dangle by the time of a click.
  const auto add = [&](const QString& label, ButtonVariant variant, AccountSwitchChoice choice, const char* name) {
    auto* button = new QPushButton(label);
    button->setObjectName(QString::fromLatin1(name));
    setButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [answer, choice] { answer(choice); });
    bar->addWidget(button);
    _actions.append(button);
    return button;
  };
  add(s.accountSwitchSignOut(), ButtonVariant::text, AccountSwitchChoice::signOut, "signOutButton");
  // The same flag that adds the warning above removes this choice: with unsent changes there are
  // two buttons, without them three.
  if (!info.hasUnsent) {
    add(s.accountSwitchKeepApart(), ButtonVariant::text, AccountSwitchChoice::keepApart, "keepApartButton");
  }
  // No default answer: the question comes up over whatever the user is doing, and an Enter meant
  // for the page below must not move the data.
  add(s.accountSwitchTransfer(), ButtonVariant::filled, AccountSwitchChoice::transfer, "transferButton");
  column->addLayout(bar);
}

std::unique_ptr<DialogRoute> AccountSwitchDialog::route(const QString& accountName, const AccountSwitchInfo& info) {
  // The content needs the route to close and the route needs the content to be built, so the
  // callback gets a shared slot that is filled once the route exists. The slot is a guarded
  // pointer: a click after the route is gone closes nothing.
  auto holder = std::make_shared<QPointer<DialogRoute>>();
  auto* content = new AccountSwitchDialog(accountName, info, [holder](AccountSwitchChoice choice) {
    if (*holder) (*holder)->close(choice);
  });
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = false, .name = QStringLiteral("accountSwitch")});
  // Only an answer closes it: the back action leaves it where it is.
  route->setBackHandler([] { return true; });
  *holder = route.get();
  return route;
}

QCoro::Task<std::optional<AccountSwitchChoice>> AccountSwitchDialog::show(AppNavigator& navigator,
                                                                          QString accountName,
                                                                          AccountSwitchInfo info,
                                                                          QPointer<DialogRoute>* opened) {
  std::unique_ptr<DialogRoute> dialog = route(accountName, info);
  // Taken before the move below, which leaves the local pointer empty.
  if (opened != nullptr) *opened = dialog.get();
  auto answer = navigator.push<AccountSwitchChoice>(std::move(dialog));
  co_return co_await std::move(answer);
}

}  // namespace brumora
