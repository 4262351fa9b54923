/*
 * Runs the VK ID sign-in and switches between two panels, the idle one with the button and any
 * error, and the waiting one with the code and Cancel. A press on the button enters _start(),
 * which awaits the service's login while two callbacks link it to the section: one reports
 * cancellation, the other delivers the confirmation code. The flags, the last error and the code
 * are the shared state, and refresh() shows them after a change. The factory for the VK ID
 * service, used by the link tile too, is also defined here.
 */
#include "sign_in/vk_login_section.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "net/http_client.h"
#include "sign_in/core/sign_in_messages.h"
#include "sign_in/sign_in_elements.h"
#include "ui/busy_indicator.h"
#include "ui/route.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct SectionStyle {
  int spacing = 12;
  int progressDiameter = 32;
  qreal progressStroke = 3.5;
  int codePixelSize = 22;
  qreal codeLetterSpacing = 3.0;
};
constexpr SectionStyle kSectionStyle;

// Qt reads an eight-digit colour with alpha first: #800077FF is the blue 0077FF at 0x80 of 0xFF,
// about half opacity.
constexpr const char* kVkButtonStyle = R"(
QPushButton { background: #0077FF; color: #FFFFFF; border: none; border-radius: 20px;
              min-height: 40px; padding: 0 24px; font-weight: 600; }
QPushButton:hover { background: #1A85FF; }
QPushButton:pressed { background: #006BE6; }
QPushButton:disabled { background: #800077FF; }
)";

QLabel* centredLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // the confirmation code comes from the back end
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  label->setFont(appFont(TextStyle::bodyMedium));
  return label;
}

}  // namespace

// Dereferences four of the pointers, so isComplete() must hold before the call; it tests those
// same four and leaves out the navigator, which is not needed here.
std::shared_ptr<VkAuthService> SignInEnv::makeVkAuthService() const {
  return std::make_shared<VkAuthService>(
      VkAuthServiceDeps{.auth = *auth, .http = *http, .launcher = *launcher, .clock = *clock}, vk);
}

VkIdButton::VkIdButton(const QString& label, std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent) {
  setObjectName(QStringLiteral("vkIdButton"));
  setStyleSheet(QString::fromLatin1(kVkButtonStyle));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
    // Calling an empty std::function throws, so a button without an action does nothing instead.
    if (action) action();
  });
}

// --- VkLoginSection ----------------------------------------------------------------------------

VkLoginSection::VkLoginSection(SignInEnv env, std::function<void(UserProfile)> onSignedIn, QWidget* parent)
    : QWidget(parent), _env(std::move(env)), _onSignedIn(std::move(onSignedIn)) {
  setObjectName(QStringLiteral("vkLoginSection"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* idle = new QWidget(this);
  _idle = idle;
  auto* idleColumn = new QVBoxLayout(idle);
  idleColumn->setContentsMargins(0, 0, 0, 0);
  idleColumn->setSpacing(kSectionStyle.spacing);
  _message = centredLine(idle);
  _message->setObjectName(QStringLiteral("vkMessage"));
  _message->setProperty("textRole", QStringLiteral("error"));
  idleColumn->addWidget(_message);
  // Made without a label; retranslate() at the end of the constructor supplies it.
  _button = new VkIdButton(QString(), [this] { (void)_start(); }, idle);
  idleColumn->addWidget(_button);
  layout->addWidget(idle);

  auto* waiting = new QWidget(this);
  _waitPanel = waiting;
  waiting->setObjectName(QStringLiteral("vkWaitPanel"));
  auto* waitColumn = new QVBoxLayout(waiting);
  waitColumn->setContentsMargins(0, 0, 0, 0);
  waitColumn->setSpacing(kSectionStyle.spacing);
  _progress = new BusyIndicator(kSectionStyle.progressDiameter, kSectionStyle.progressStroke, waiting);
  _progress->setColor(accentColors().vk);
  waitColumn->addWidget(_progress, 0, Qt::AlignHCenter);
  _waitText = centredLine(waiting);
  waitColumn->addWidget(_waitText);
  _codeLabel = centredLine(waiting);
  _codeLabel->setObjectName(QStringLiteral("vkConfirmCode"));
  QFont codeFont = appFont(TextStyle::titleLarge);
  codeFont.setPixelSize(kSectionStyle.codePixelSize);
  codeFont.setWeight(QFont::Bold);
  codeFont.setLetterSpacing(QFont::AbsoluteSpacing, kSectionStyle.codeLetterSpacing);
  _codeLabel->setFont(codeFont);
  waitColumn->addWidget(_codeLabel);
  _hint = centredLine(waiting);
  _hint->setProperty("textRole", QStringLiteral("variant"));
  waitColumn->addWidget(_hint);
  _cancel = new QPushButton(waiting);
  _cancel->setObjectName(QStringLiteral("vkCancel"));
  setButtonVariant(_cancel, ButtonVariant::text);
  _cancel->setCursor(Qt::PointingHandCursor);
  connect(_cancel, &QPushButton::clicked, this, [this] {
    // Only raises the flag. The running login sees it through isCancelled, and the wait panel
    // stays until _start() resumes and clears _waiting.
    _cancelled = true;
    refresh();
  });
  waitColumn->addWidget(_cancel, 0, Qt::AlignHCenter);
  layout->addWidget(waiting);

  // Needs all the widgets above, since it and refresh() write to them.
  retranslate();
}

VkLoginSection::~VkLoginSection() = default;

// Sets the texts that do not depend on state and leaves the error and code lines to refresh().
void VkLoginSection::retranslate() {
  const AppStrings& s = AppLocale::s();
  _button->setText(s.signInWithVk());
  _waitText->setText(s.vkWaitBrowser());
  _hint->setText(s.vkConfirmHint());
  _cancel->setText(s.cancel());
  refresh();
}

void VkLoginSection::refresh() {
  const AppStrings& s = AppLocale::s();
  // Exactly one of the two panels is shown, chosen by _waiting alone.
  _idle->setVisible(!_waiting);
  _waitPanel->setVisible(_waiting);
  // The error is kept as a value, not as text, so a language change rewords a message already on
  // screen.
  _message->setText(_lastError ? vkSignInMessage(s, *_lastError) : QString());
  _message->setVisible(_lastError.has_value());
  _codeLabel->setText(_code.isEmpty() ? QString() : s.vkConfirmCode(_code));
  _codeLabel->setVisible(!_code.isEmpty());
  _hint->setVisible(!_code.isEmpty());
  // Pressed once: the sign-in ends after the request in flight.
  _cancel->setEnabled(!_cancelled);
}

QCoro::Task<> VkLoginSection::_start() {
  // A start during a running sign-in is dropped, so one set of flags is enough.
  if (_waiting || !_env.isComplete()) co_return;
  const QPointer<VkLoginSection> self(this);
  _waiting = true;
  // Still true after a cancelled sign-in; left so, it would cancel the new one at its first check
  // and keep Cancel disabled.
  _cancelled = false;
  _lastError.reset();
  _code.clear();
  refresh();
  // Made on the first start and used again by later ones.
  if (!_service) _service = _env.makeVkAuthService();
  // Kept by this frame: the section may go while the sign-in runs.
  const std::shared_ptr<VkAuthService> service = _service;
  // The null test must come first: it keeps `_cancelled` from being read through a section that is
  // gone.
  const VkIsCancelled isCancelled = [self] { return self.isNull() || self->_cancelled; };
  const VkOnConfirmCode onConfirmCode = [self](QString code) {
    // The code can arrive after the section has been destroyed; it is then ignored.
    if (self.isNull()) return;
    self->_code = std::move(code);
    self->refresh();
  };
  // Stays empty when login throws, which is how the last line tells success from failure.
  std::optional<UserProfile> profile;
  std::optional<VkAuthError> error;
  std::exception_ptr unexpected;
  try {
    profile = co_await service->login(isCancelled, onConfirmCode, this);
  } catch (const VkAuthException& e) {
    error = e.error();
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (self) {
    // Cancelling is the user's own choice, so it leaves no message; _lastError was already cleared
    // at the start.
    if (error && *error != VkAuthError::cancelled) _lastError = error;
    // `_code` is left alone: the hidden wait panel covers it and the next start clears it.
    _waiting = false;
    refresh();
  }
  if (unexpected) passOnUncaught(unexpected);
  // `self` is tested first because `_onSignedIn` is itself a member of the section.
  if (self && profile && _onSignedIn) _onSignedIn(*profile);
}

}  // namespace brumora
