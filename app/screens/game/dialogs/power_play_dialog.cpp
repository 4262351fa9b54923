/*
 * Runs the two power play questions: which side to call it for, and what to do with calls that
 * lose their hammer. Both build their content by hand, put their buttons into a
 * DialogActionsLayout and await the route, with an empty optional meaning that no choice was made.
 * addDialogAction ties a button to its answer for either dialog, and the type of that answer has
 * to match the one named in the push. They differ in dismissal: the first insists on a button, the
 * second takes leaving as Cancel.
 */
#include "screens/game/dialogs/power_play_dialog.h"

#include "l10n/app_locale.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/one_line.h"
#include "ui/popup_route.h"

#include <QLabel>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct PowerPlayStyle {
  int iconSize = 28;
  int titleSpacing = 8;
  int titleGap = 16;
  int sideGap = 16;
  int padding = 24;
  int actionsGap = 24;
  int actionSpacing = 8;
};
constexpr PowerPlayStyle kPowerPlayStyle;

QWidget* makeBody(const AppStrings& s, const QString& teamName) {
  auto* body = new QWidget();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = new QHBoxLayout();
  title->setSpacing(kPowerPlayStyle.titleSpacing);
  title->addWidget(makeIconLabel(QStringLiteral("bolt"), &ColorRoles::primary, kPowerPlayStyle.iconSize));
  QLabel* titleText = makeTextLabel(s.powerPlay(), TextStyle::headlineSmall);
  // The font is copied, changed and set back, which keeps the size and family of the text style
  // and alters just the weight.
  QFont bold = titleText->font();
  bold.setBold(true);
  titleText->setFont(bold);
  titleText->setObjectName(QStringLiteral("powerPlayTitle"));
  title->addWidget(titleText, 1);
  column->addLayout(title);
  column->addSpacing(kPowerPlayStyle.titleGap);

  // The name is brought onto one line before it enters the sentence, so a line break typed in it
  // cannot split the text.
  QLabel* text = makeTextLabel(s.powerPlayContent(oneLine(teamName)), TextStyle::bodyMedium, "variant");
  text->setWordWrap(true);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("powerPlayText"));
  column->addWidget(text);
  column->addSpacing(kPowerPlayStyle.sideGap);

  QLabel* side = makeTextLabel(s.choosePowerPlaySide(), TextStyle::labelLarge);
  QFont sideFont = side->font();
  sideFont.setBold(true);
  side->setFont(sideFont);
  side->setObjectName(QStringLiteral("powerPlaySideLabel"));
  column->addWidget(side);
  return body;
}

// A button of the dialog's actions that closes its route with the answer, or with none. A label
// may hold a team's name: it shows on one line as typed, cut at the end where it does not fit.
template <typename Answer>
QPushButton* addDialogAction(DialogActionsLayout* actions, DialogRoute* route, const QString& label,
                             ButtonVariant variant, std::optional<Answer> answer) {
  auto* button = new OneLineButton(label);
  setButtonVariant(button, variant);
  button->setCursor(Qt::PointingHandCursor);
  // The route is the context object, so the connection ends with it and a click cannot reach a
  // route already destroyed. The answer is captured by copy, as it is needed long after this call.
  QObject::connect(button, &QPushButton::clicked, route, [route, answer] {
    // An empty answer has to use close() without a value; that is what reaches the awaiting code
    // as an empty optional.
    if (answer) {
      route->close(*answer);
    } else {
      route->close();
    }
  });
  // QLayout::addWidget ends up in DialogActionsLayout::addItem, so the order of these calls is the
  // order on screen: left to right in a row, top to bottom in a stack.
  actions->addWidget(button);
  return button;
}

}  // namespace

QCoro::Task<std::optional<QString>> showPowerPlayDialog(AppNavigator& navigator,
                                                        PowerPlayDialogOptions options) {
  const AppStrings s = AppLocale::s();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPowerPlayStyle.padding, kPowerPlayStyle.padding, kPowerPlayStyle.padding,
                             kPowerPlayStyle.padding);
  column->setSpacing(0);
  column->addWidget(makeBody(s, options.teamName));
  column->addSpacing(kPowerPlayStyle.actionsGap);
  auto* actions = new DialogActionsLayout(nullptr, kPowerPlayStyle.actionSpacing);
  // The actions layout is created without a parent and handed to the column here, which takes
  // ownership of it.
  column->addLayout(actions);
  TutorialTarget::mark(content, TutorialAnchor::powerPlayDialog, {.highlightCard = true});
  auto route = std::make_unique<DialogRoute>(
      content,
      PopupOptions{.barrierDismissible = false, .name = QStringLiteral("powerPlayDialog")});
  // The barrier option deals with taps outside and this handler with the back action. Without
  // either one the route could close with no answer, which the caller would take for Skip.
  route->setBackHandler([] { return true; });
  // Kept for the buttons, because the unique_ptr is empty once the route has been moved into the
  // push.
  DialogRoute* r = route.get();
  // Naming std::optional<QString> here fixes the template's answer type; it could not be deduced
  // from a bare std::nullopt or from a QString passed directly.
  auto addAction = [actions, r](const QString& label, ButtonVariant variant, std::optional<QString> answer) {
    return addDialogAction(actions, r, label, variant, std::move(answer));
  };
  addAction(s.skip(), ButtonVariant::text, std::nullopt);
  addAction(s.leftSide(), ButtonVariant::tonal, QString::fromLatin1(kPowerPlayLeft));
  addAction(s.rightSide(), ButtonVariant::filled, QString::fromLatin1(kPowerPlayRight))
      ->setDefault(true);
  co_return co_await navigator.push<QString>(std::move(route));
}

QCoro::Task<std::optional<PowerPlaySettlement>> showPowerPlayConflictDialog(
    AppNavigator& navigator, PowerPlayConflictDialogOptions options) {
  const AppStrings s = AppLocale::s();
  // Holds one sentence for each call, in the order given; two calls make a message of two lines.
  QStringList lines;
  for (const PowerPlayConflictDialogOptions::Call& call : options.calls) {
    // One line a call: a line break inside a name would break its sentence.
    lines << s.powerPlayHammerLost(oneLine(call.teamName), call.end);
  }
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPowerPlayStyle.padding, kPowerPlayStyle.padding, kPowerPlayStyle.padding,
                             kPowerPlayStyle.padding);
  column->setSpacing(0);
  auto* title = new QHBoxLayout();
  title->setSpacing(kPowerPlayStyle.titleSpacing);
  title->addWidget(makeIconLabel(QStringLiteral("bolt"), &ColorRoles::primary, kPowerPlayStyle.iconSize));
  title->addWidget(makeTextLabel(s.powerPlay(), TextStyle::headlineSmall), 1);
  column->addLayout(title);
  column->addSpacing(kPowerPlayStyle.titleGap);
  // Team names are the coach's own text, shown as typed.
  QLabel* text = makeTextLabel(lines.join(QLatin1Char('\n')), TextStyle::bodyMedium, "variant");
  text->setWordWrap(true);
  // Plain text also preserves the line breaks between the joined sentences, which rich text would
  // fold into spaces.
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("dialogMessage"));
  column->addWidget(text);
  column->addSpacing(kPowerPlayStyle.actionsGap);
  // The actions wrap on a narrow window.
  auto* actions = new DialogActionsLayout(nullptr, kPowerPlayStyle.actionSpacing);
  column->addLayout(actions);
  // No back handler is set and the barrier may be tapped, since closing without an answer means
  // the same here as Cancel.
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = true, .name = QStringLiteral("powerPlayConflictDialog")});
  DialogRoute* r = route.get();
  // Gives the template its answer type, as in the dialog above, so Cancel can pass std::nullopt.
  auto addAction = [actions, r](const QString& label, ButtonVariant variant,
                                std::optional<PowerPlaySettlement> answer) {
    return addDialogAction(actions, r, label, variant, answer);
  };
  addAction(s.cancel(), ButtonVariant::text, std::nullopt);
  addAction(s.removePowerPlay(), ButtonVariant::tonal, PowerPlaySettlement::remove)
      ->setObjectName(QStringLiteral("removePowerPlay"));
  // Without a side to move to, the dialog ends with Cancel and remove; the name is dereferenced
  // just inside this check.
  if (options.moveTo) {
    addAction(s.movePowerPlay(*options.moveTo), ButtonVariant::filled, PowerPlaySettlement::move)
        ->setObjectName(QStringLiteral("movePowerPlay"));
  }
  co_return co_await navigator.push<PowerPlaySettlement>(std::move(route));
}

}  // namespace brumora
