/*
 * A VK sign-in page that places a heading, a consent note and a session note above a
 * VkLoginSection. The section hands a profile to a callback, which closes the surrounding Route
 * with it; the back arrow closes the Route without a result. When there is no Route, neither has
 * an effect. Texts are set in retranslate(), at the end of construction and at each language
 * change.
 */
#include "screens/auth/vk_auth_screen.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "net/http_client.h"
#include "sign_in/sign_in_elements.h"
#include "sign_in/vk_login_section.h"
#include "ui/route.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct VkAuthScreenStyle {
  int spacing = 12;
  qreal subtitleOpacity = 0.7;
  int pageSpacing = 12;
};
constexpr VkAuthScreenStyle kVkAuthScreenStyle;

}  // namespace

VkAuthScreen::VkAuthScreen(SignInEnv env, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vkAuthScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _page = new AuthPage(this);
  layout->addWidget(_page);
  connect(_page, &AuthPage::backClicked, this, [this] {
    // Looked up at the click, so the page need not be inside a Route when it is built.
    if (Route* route = Route::of(this)) route->close();
  });
  QVBoxLayout* column = _page->column();
  column->setSpacing(kVkAuthScreenStyle.pageSpacing);
  _title = makeAuthHeadline(this);
  column->addWidget(_title);
  _subtitle = makeDimmedLine(kVkAuthScreenStyle.subtitleOpacity, this);
  column->addWidget(_subtitle);
  // Settings and launcher are read from `env` before it is moved into the section below; it must
  // not be used after that.
  const QString webSite = env.http != nullptr ? env.http->settings().webSiteBase : QString();
  _consent = new PdConsentNote(env.launcher, webSitePage(webSite, QStringLiteral("/consent")), this);
  column->addWidget(_consent);
  _sessionNote = new SessionEndNote(this);
  column->addWidget(_sessionNote);
  column->addSpacing(kVkAuthScreenStyle.spacing);
  _section = new VkLoginSection(
      std::move(env),
      [this](UserProfile profile) {
        if (Route* route = Route::of(this)) route->close(std::move(profile));
      },
      this);
  column->addWidget(_section);
  column->addStretch(1);
  // Comes last because it writes to the widgets created above.
  retranslate();
}

QWidget* VkAuthScreen::backButton() const { return _page->backButton(); }

void VkAuthScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  _page->setTitle(s.signInWithVk());
  _title->setText(s.authTitle());
  _subtitle->setText(s.vkAuthSubtitle());
  _consent->retranslate();
  _sessionNote->retranslate();
  _section->retranslate();
}

void VkAuthScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

}  // namespace brumora
