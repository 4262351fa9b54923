/*
 * Asks over the shell, one time, whether to start lesson 1, and launches it on a yes. maybeShow
 * reads the stored flag, waits, checks the window again, stores the flag and then pushes the
 * dialog built by makeOfferDialog, whose bool result decides. The shell is held through a QPointer
 * and tested after each suspension, because it can be destroyed while the coroutine sleeps or the
 * dialog is open.
 */
#include "tutorial/launcher/tutorial_offer.h"

#include "l10n/app_locale.h"
#include "storage/preference_store.h"
#include "tutorial/launcher/tutorial_launcher.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_progress.h"
#include "tutorial/tutorial_routes.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/icons.h"
#include "ui/popup_route.h"
#include "ui/route.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace brumora {

namespace {

constexpr int kCapSize = 32;
constexpr int kCapGap = 16;

QCoro::Task<> sleepDelay() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(TutorialOffer::kDelayMs));
}

std::unique_ptr<DialogRoute> makeOfferDialog() {
  const AppStrings& s = AppLocale::s();
  auto* content = new DialogContent(s.tutorialOfferTitle());
  content->setMessage(s.tutorialOfferBody());
  auto* cap = new QLabel(content);
  // A glyph's code point may lie above U+FFFF and then needs two QChars, so it is converted from
  // UCS-4 with a count of one.
  const char32_t glyph = materialGlyph(QStringLiteral("school"));
  cap->setText(QString::fromUcs4(&glyph, 1));
  cap->setFont(materialIconFont(kCapSize));
  cap->setObjectName(QStringLiteral("offerIcon"));
  cap->setProperty("textRole", QStringLiteral("primary"));
  // The cast is unchecked: DialogContent has to keep a QVBoxLayout. Indexes 0 and 1 put the icon
  // and its gap ahead of the content already there.
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  column->insertWidget(0, cap, 0, Qt::AlignLeft);
  column->insertSpacing(1, kCapGap);
  auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("tutorialOffer")});
  DialogRoute* r = route.get();
  // Moving the unique_ptr to the navigator leaves the route's address unchanged, so the buttons
  // can close it through the raw pointer.
  content->addAction(s.tutorialLater(), ButtonVariant::text, [r] { r->close(false); })
      ->setObjectName(QStringLiteral("offerLater"));
  QPushButton* start = content->addAction(s.tutorialStart(), ButtonVariant::filled, [r] { r->close(true); });
  start->setObjectName(QStringLiteral("offerStart"));
  start->setDefault(true);
  return route;
}

}  // namespace

QCoro::Task<> TutorialOffer::maybeShow(QWidget* shell, std::function<QCoro::Task<>()> wait) {
  QPointer<QWidget> context = shell;
  TutorialLauncher* launcher = TutorialLauncher::of(context.data());
  TutorialProgress* progress = launcher != nullptr ? launcher->progress() : nullptr;
  if (!context || progress == nullptr || !tutorialAvailable()) co_return;
  try {
    if (progress->offerShown()) co_return;
  } catch (const std::exception& error) {
    qWarning().noquote() << "[TutorialOffer] offer flag unreadable:" << error.what();
    co_return;
  }
  // `wait` is a by-value parameter and lives in the coroutine frame, so what it captured stays
  // alive while its task is suspended.
  QCoro::Task<> waiting = wait ? wait() : sleepDelay();
  co_await std::move(waiting);
  if (!context) co_return;
  Route* route = Route::of(context);
  AppNavigator* nav = route != nullptr ? route->navigator() : nullptr;
  // Something opened over the shell meanwhile: the offer waits for a later start.
  if (nav == nullptr || nav->currentRoute() != route || !tutorialAvailable()) co_return;
  // The window's launcher, looked up again: the wait may have outlived the first.
  launcher = TutorialLauncher::of(context.data());
  progress = launcher != nullptr ? launcher->progress() : nullptr;
  if (progress == nullptr) co_return;
  // Marked before asking, so it is made once whatever the answer.
  try {
    progress->markOfferShown();
  } catch (const std::exception& error) {
    // Not asked when it cannot be remembered: it would come back at every start.
    qWarning().noquote() << "[TutorialOffer] offer flag not stored:" << error.what();
    co_return;
  }
  std::optional<bool> answer = co_await nav->push<bool>(makeOfferDialog());
  // A dialog closed without a result gives an empty optional, which counts as Later.
  if (!answer.value_or(false) || !context) co_return;
  launcher = TutorialLauncher::of(context.data());
  const TutorialLesson* first = tutorialLessonByNumber(1);
  if (launcher != nullptr && first != nullptr) co_await launcher->launch(*first);
}

}  // namespace brumora
