/*
 * Builds a bottom sheet with a coloured dot, a header and three buttons, then waits for the
 * answer. A button closes the route with a StoneOutAnswer; the waiting coroutine picks up that
 * value and runs the matching callback from the options. A sheet closed without an answer yields
 * an empty optional and runs no callback.
 */
#include "screens/game/dialogs/stone_out_sheet.h"

#include "l10n/app_locale.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "ui/app_navigator.h"
#include "ui/popup_route.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

enum class StoneOutAnswer { keepInPlay, undo, out };

struct StoneOutStyle {
  QMargins margins{24, 0, 24, 24};
  int dotDiameter = 14;
  int headerSpacing = 12;
  // Full distance from the header to the first button. It includes buttonGap, so it must not be
  // smaller than that.
  int headerGap = 20;
  int buttonGap = 12;
};
constexpr StoneOutStyle kStoneOutStyle;

}  // namespace

QString StoneOutSheet::headerText(const AppStrings& strings, const QString& teamName,
                                  std::int64_t stoneNumber, bool isStatic) {
  // The number is left unread here, so its default of 1 does not show for a static stone.
  if (isStatic) {
    return teamName + QStringLiteral(" · ") + strings.staticStoneOut() + QLatin1Char(' ') +
           strings.outOfPlay();
  }
  return teamName + QStringLiteral(" · #") + QString::number(stoneNumber) + QLatin1Char(' ') +
         strings.outOfPlay();
}

// The options are taken by value, which keeps the callbacks alive in the coroutine while it is
// suspended.
QCoro::Task<> StoneOutSheet::show(AppNavigator& navigator, StoneOutSheetOptions options) {
  const AppStrings s = AppLocale::s();
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kStoneOutStyle.margins);
  column->setSpacing(kStoneOutStyle.buttonGap);

  auto* header = new QHBoxLayout();
  header->setSpacing(kStoneOutStyle.headerSpacing);
  header->addWidget(new DialogColorDot(options.stoneColor, kStoneOutStyle.dotDiameter));
  auto* title = new DialogElidedLabel(
      headerText(s, options.teamName, options.stoneNumber, options.isStatic));
  title->setFont(appFont(TextStyle::titleMedium));
  title->setObjectName(QStringLiteral("stoneOutHeader"));
  header->addWidget(title, 1);
  column->addLayout(header);
  // The column already puts 12 between neighbours, so 20 - 12 = 8 more gives the full 20.
  column->addSpacing(kStoneOutStyle.headerGap - kStoneOutStyle.buttonGap);

  auto route = std::make_unique<BottomSheetRoute>(
      content, PopupOptions{.name = QStringLiteral("stoneOutSheet")});
  // The buttons need the route after its unique_ptr has been moved into push().
  BottomSheetRoute* r = route.get();
  auto makeButton = [r](const QString& label, ButtonVariant variant, StoneOutAnswer answer) {
    auto* button = new QPushButton(label);
    setButtonVariant(button, variant);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, r, [r, answer] { r->close(answer); });
    return button;
  };
  QPushButton* buttons[] = {
      makeButton(s.keepInPlay(), ButtonVariant::tonal, StoneOutAnswer::keepInPlay),
      makeButton(s.undo(), ButtonVariant::outlined, StoneOutAnswer::undo),
      makeButton(s.out(), ButtonVariant::filled, StoneOutAnswer::out)};
  column->addWidget(buttons[0]);
  auto* row = new QHBoxLayout();
  row->setSpacing(kStoneOutStyle.buttonGap);
  row->addWidget(buttons[1], 1);
  row->addWidget(buttons[2], 1);
  column->addLayout(row);

  // The route has left the navigator by the time the answer arrives, so each action runs with
  // the sheet closed.
  const std::optional<StoneOutAnswer> answer =
      co_await navigator.push<StoneOutAnswer>(std::move(route));
  // An empty std::function throws when called, so each callback is tested first. Out matches
  // neither branch.
  if (answer == StoneOutAnswer::keepInPlay && options.onKeepInPlay) {
    options.onKeepInPlay();
  } else if (answer == StoneOutAnswer::undo && options.onUndo) {
    options.onUndo();
  }
}

}  // namespace brumora
