/*
 * Signs a user in through the Telegram bot with two stacked steps, start and code entry. Buttons
 * and code boxes lead to two coroutines, _onStart() and _onVerify(), which set _busy, clear the
 * error, call refresh(), wait for the auth service and then write the outcome back to the fields.
 * refresh() derives the visible step, enabled states, busy looks and error texts from _step, _busy
 * and _errorText, so a change to these shows only after a call to it. The page ends through
 * close(), which passes a profile or nothing to the surrounding Route.
 */
#include "screens/auth/auth_screen.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "screens/auth/code_input.h"
#include "sign_in/core/sign_in_messages.h"
#include "sign_in/sign_in_elements.h"
#include "net/http_client.h"
#include "services/auth/auth_service.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct ScreenStyle {
  int stepGap = 12;
  int tileCircle = 28;
  int tileGap = 12;
  int busyDiameter = 18;
  qreal busyStroke = 2.5;
  int busyGap = 8;
  int iconSize = 18;
  qreal subtitleOpacity = 0.7;
};
constexpr ScreenStyle kStyle;

// The number in a small filled circle of the primary container colour.
class StepNumber : public QWidget {
 public:
  StepNumber(QString number, QWidget* parent) : QWidget(parent), _number(std::move(number)) {
    setFixedSize(kStyle.tileCircle, kStyle.tileCircle);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Colours are looked up at each paint, so after a theme change a repaint is enough.
    p.setBrush(themeColor(this, &ColorRoles::primaryContainer));
    p.drawEllipse(rect());
    QFont font = appFont(TextStyle::labelLarge);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(themeColor(this, &ColorRoles::onPrimaryContainer));
    p.drawText(rect(), Qt::AlignCenter, _number);
  }

 private:
  QString _number;
};

// A numbered instruction line; returns its text label.
QLabel* addStepTile(QVBoxLayout* column, const QString& number, QWidget* parent) {
  auto* tile = new QWidget(parent);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kStyle.tileGap);
  // Aligned to the top so that the number stays beside the first line when the text wraps.
  row->addWidget(new StepNumber(number, tile), 0, Qt::AlignTop);
  auto* text = new QLabel(tile);
  text->setFont(appFont(TextStyle::bodyMedium));
  text->setWordWrap(true);
  // At least as tall as the circle, so that a single line, centred vertically by QLabel's default,
  // sits level with the number.
  text->setMinimumHeight(kStyle.tileCircle);
  row->addWidget(text, 1);
  column->addWidget(tile);
  return text;
}

// A busy look laid over a button: an indicator, and beside it a text when given. The button's
// own text and icon are kept aside while busy.
class ButtonBusy : public QWidget {
 public:
  explicit ButtonBusy(QPushButton* button, bool withText) : QWidget(button), _button(button) {
    // The overlay covers the button, so without this it would take the mouse events meant for the
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kStyle.busyGap);
    row->addStretch(1);
    indicator = new BusyIndicator(kStyle.busyDiameter, kStyle.busyStroke, this);
    row->addWidget(indicator);
    if (withText) {
      label = new QLabel(this);
      label->setFont(appFont(TextStyle::labelLarge));
      row->addWidget(label);
    }
    row->addStretch(1);
    hide();
    // No layout manages the overlay; it learns of the button's new size through this filter, in
    // eventFilter().
    button->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _button && event->type() == QEvent::Resize) setGeometry(_button->rect());
    return QWidget::eventFilter(watched, event);
  }

  void setBusy(bool busy, const QString& text = {}) {
    if (busy == isVisible()) return;
    if (busy) {
      // Text and icon are saved before they are cleared, as the idle look is rebuilt from these
      // copies alone.
      _text = _button->text();
      _icon = _button->icon();
      _button->setText(QString());
      _button->setIcon(QIcon());
      if (label != nullptr) {
        label->setText(text);
        QPalette palette = label->palette();
        // The colour is taken each time the busy look starts, so it fits the theme in force at
        // that moment.
        palette.setColor(QPalette::WindowText, themeColor(this, &ColorRoles::onSurface, 0.38));
        label->setPalette(palette);
      }
      setGeometry(_button->rect());
      show();
      raise();
    } else {
      hide();
      _button->setText(_text);
      _button->setIcon(_icon);
    }
  }
  // The text the button shows when not busy.
  void setIdleText(const QString& text) {
    if (isVisible()) {
      // While busy the button's own text must stay empty, so the new text goes into the saved copy
      // and appears when the busy look ends.
      _text = text;
    } else {
      _button->setText(text);
    }
  }

  BusyIndicator* indicator = nullptr;
  QLabel* label = nullptr;

 private:
  QPushButton* _button;
  QString _text;
  QIcon _icon;
};

// Finds the overlay among the button's direct children. Pass only buttons that were given a
// ButtonBusy: the result is null otherwise, and the callers use it unchecked.
ButtonBusy* busyOf(QPushButton* button) { return button->findChild<ButtonBusy*>(QString(), Qt::FindDirectChildrenOnly); }

}  // namespace

AuthScreen::AuthScreen(SignInEnv env, QWidget* parent) : QWidget(parent), _env(std::move(env)) {
  setObjectName(QStringLiteral("authScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _page = new AuthPage(this);
  layout->addWidget(_page);
  connect(_page, &AuthPage::backClicked, this, [this] {
    // On the code step the arrow goes back one step, and does nothing during a request. On the
    // start step it closes the page even while a request runs; the coroutine then stops after its
    // wait if the screen has been destroyed.
    if (_step == Step::verify) {
      if (!_busy) _onBack();
    } else {
      close(std::nullopt);
    }
  });
  _steps = new QStackedWidget(this);
  // The order matters: refresh() shows index 0 for the start step and index 1 for the code step.
  _steps->addWidget(buildStartStep());
  _steps->addWidget(buildVerifyStep());
  _page->column()->addWidget(_steps);
  _page->column()->addStretch(1);
  // These two come last because they write to widgets of both steps, which must all exist by now.
  retranslate();
  refresh();
}

AuthScreen::~AuthScreen() = default;

QWidget* AuthScreen::backButton() const { return _page->backButton(); }

QWidget* AuthScreen::buildStartStep() {
  auto* step = new QWidget(this);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.stepGap);
  column->addWidget(makeAuthEmoji(QStringLiteral("🧠"), step));
  _startTitle = makeAuthHeadline(step);
  column->addWidget(_startTitle);
  _startSubtitle = makeDimmedLine(kStyle.subtitleOpacity, step);
  column->addWidget(_startSubtitle);
  // The HTTP client may be null; the consent link is then built from an empty base.
  const QString webSite = _env.http != nullptr ? _env.http->settings().webSiteBase : QString();
  _consent = new PdConsentNote(_env.launcher, webSitePage(webSite, QStringLiteral("/consent")), step);
  column->addWidget(_consent);
  _sessionNote = new SessionEndNote(step);
  column->addWidget(_sessionNote);
  // The labels are stored in display order, and retranslate() fills them by index from an array of
  // three texts. Another step needs a number here and a text there.
  for (const char* number : {"1", "2", "3"})
    _stepTexts << addStepTile(column, QString::fromLatin1(number), step);
  _startError = new AuthErrorBox(step);
  column->addWidget(_startError);
  _botButton = new QPushButton(step);
  _botButton->setObjectName(QStringLiteral("openTelegramBot"));
  setButtonVariant(_botButton, ButtonVariant::outlined);
  _botButton->setIcon(materialIcon(QStringLiteral("send"), &ColorRoles::primary));
  _botButton->setIconSize({kStyle.iconSize, kStyle.iconSize});
  _botButton->setCursor(Qt::PointingHandCursor);
  // The button owns the overlay as its child, and busyOf() finds it there later, so no pointer is
  // kept.
  new ButtonBusy(_botButton, true);
  // Discarding the task does not cancel it: a QCoro coroutine runs on to its end without its Task
  // object.
  connect(_botButton, &QPushButton::clicked, this, [this] { (void)_onStart(); });
  column->addWidget(_botButton);
  _cancelButton = new QPushButton(step);
  _cancelButton->setObjectName(QStringLiteral("cancel"));
  setButtonVariant(_cancelButton, ButtonVariant::outlined);
  _cancelButton->setCursor(Qt::PointingHandCursor);
  connect(_cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
  column->addWidget(_cancelButton);
  column->addStretch(1);
  return step;
}

QWidget* AuthScreen::buildVerifyStep() {
  auto* step = new QWidget(this);
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kStyle.stepGap);
  column->addWidget(makeAuthEmoji(QStringLiteral("🔐"), step));
  _verifyTitle = makeAuthHeadline(step);
  column->addWidget(_verifyTitle);
  _verifySubtitle = makeDimmedLine(kStyle.subtitleOpacity, step);
  column->addWidget(_verifySubtitle);
  _codeInput = new CodeInput(step);
  for (int i = 0; i < kSignInCodeLength; ++i) {
    // The boxes only report edits. Moving the focus, spreading a paste and starting the check are
    // decided in this class, which sees all six.
    connect(_codeInput->box(i), &CodeBox::digitsChanged, this,
            [this](int box, const QString& digits) { _onOtpChanged(box, digits); });
    connect(_codeInput->box(i), &CodeBox::backspaceWhenEmpty, this, [this](int box) { _onOtpBackspace(box); });
  }
  column->addWidget(_codeInput);
  _resendButton = new QPushButton(step);
  _resendButton->setObjectName(QStringLiteral("resendCode"));
  setButtonVariant(_resendButton, ButtonVariant::text);
  _resendButton->setCursor(Qt::PointingHandCursor);
  // Resending repeats the start request from the code step. _step stays at verify, so the busy
  // look appears on the confirm button and an error in this step's box; digits already typed are
  // left in place.
  connect(_resendButton, &QPushButton::clicked, this, [this] { (void)_onStart(); });
  column->addWidget(_resendButton, 0, Qt::AlignHCenter);
  _verifyError = new AuthErrorBox(step);
  column->addWidget(_verifyError);
  _confirmButton = new QPushButton(step);
  _confirmButton->setObjectName(QStringLiteral("confirm"));
  _confirmButton->setCursor(Qt::PointingHandCursor);
  auto* busy = new ButtonBusy(_confirmButton, false);
  busy->indicator->setColor(themeColor(busy, &ColorRoles::onSurface, 0.38));
  // The indicator is given a fixed colour, so it has to be set again when the theme changes. With
  // the overlay as context object, the connection ends when the overlay is destroyed.
  connect(&AppTheme::of(this), &AppTheme::changed, busy,
          [busy] { busy->indicator->setColor(themeColor(busy, &ColorRoles::onSurface, 0.38)); });
  connect(_confirmButton, &QPushButton::clicked, this, [this] { (void)_onVerify(); });
  column->addWidget(_confirmButton);
  column->addStretch(1);
  return step;
}

void AuthScreen::retranslate() {
  const AppStrings& s = AppLocale::s();
  _page->setTitle(s.signInWithTelegram());
  _startTitle->setText(s.authTitle());
  _startSubtitle->setText(s.authSubtitle());
  _consent->retranslate();
  _sessionNote->retranslate();
  const QString steps[] = {s.authStep1(), s.authStep2(), s.authStep3()};
  for (int i = 0; i < _stepTexts.size(); ++i) _stepTexts[i]->setText(steps[i]);
  // Both buttons with a busy look get their text through setIdleText(): a plain setText() during a
  // request would show beneath the indicator and be overwritten when the request ends.
  busyOf(_botButton)->setIdleText(s.openTelegramBot());
  _cancelButton->setText(s.cancel());
  _verifyTitle->setText(s.enterCodeTitle());
  _verifySubtitle->setText(s.enterCodeSubtitle());
  _resendButton->setText(s.resendCode());
  busyOf(_confirmButton)->setIdleText(s.confirm());
  refresh();
}

void AuthScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void AuthScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The route is looked up at each show until one is found; from then on the handler stays as set.
  if (_backHandlerSet) return;
  if (Route* route = Route::of(this)) {
    _backHandlerSet = true;
    // The back action on the code step returns to the first step, as the title bar's arrow does.
    route->setBackHandler([this] {
      if (_step != Step::verify) return false;
      // During a request the back action leaves the step as it is but still returns true.
      if (!_busy) _onBack();
      return true;
    });
  }
}

void AuthScreen::refresh() {
  const bool verify = _step == Step::verify;
  _steps->setCurrentIndex(verify ? 1 : 0);
  const QString error = _errorText.value_or(QString());
  // The error belongs to the current step, so the other step's box is emptied.
  _startError->setMessage(verify ? QString() : error);
  _verifyError->setMessage(verify ? error : QString());

  // Only the current step's main button gets the busy look, while the controls of both steps are
  // disabled together.
  busyOf(_botButton)->setBusy(_busy && !verify, AppLocale::s().loading());
  _botButton->setEnabled(!_busy);
  _cancelButton->setEnabled(!_busy);

  for (int i = 0; i < kSignInCodeLength; ++i) _codeInput->box(i)->setEnabled(!_busy);
  _resendButton->setEnabled(!_busy);
  busyOf(_confirmButton)->setBusy(_busy && verify);
  _confirmButton->setEnabled(!_busy);
  // Back is blocked only on the code step, where _onBack() would change _step and clear the code
  // under a running request.
  _page->backButton()->setEnabled(!(verify && _busy));
}

void AuthScreen::close(std::optional<UserProfile> profile) {
  // A pending focus request is dropped before closing; this field is the timer's only owner.
  _focusTimer.reset();
  Route* route = Route::of(this);
  // Outside a Route there is nothing to close, and the call has no further effect.
  if (route == nullptr) return;
  if (profile) {
    route->close(*profile);
  } else {
    route->close();
  }
}

void AuthScreen::focusFirstBoxAfter(std::chrono::milliseconds delay) {
  if (_env.clock == nullptr) return;
  // The assignment replaces an earlier timer, so at most one focus request is held. Without a
  // clock the focus is not moved at all.
  _focusTimer = _env.clock->callAfter(delay, [this] {
    if (isVisible()) _codeInput->box(0)->setFocus(Qt::OtherFocusReason);
  });
}

QString AuthScreen::_code() const { return _codeInput->code(); }

void AuthScreen::_clearOtp() {
  // setDigits() emits no digitsChanged, so clearing the boxes neither moves the focus nor starts a
  // check.
  for (int i = 0; i < kSignInCodeLength; ++i) _codeInput->box(i)->setDigits(QString());
}

QCoro::Task<> AuthScreen::_onStart() {
  // Bot button and resend button both end up here; the _busy test keeps a second request from
  // starting while one runs.
  if (_busy || _env.auth == nullptr) co_return;
  // The screen can be destroyed during the wait. The QPointer becomes null then, and it must be
  // tested before any member is touched again.
  const QPointer<AuthScreen> self(this);
  _busy = true;
  _errorText.reset();
  refresh();
  const std::optional<AuthStartError> error = co_await _env.auth->authStart(this);
  if (!self) co_return;
  _busy = false;
  // An empty optional means success. After a resend the step is already verify, so the assignment
  // changes nothing.
  if (!error) {
    _step = Step::verify;
    refresh();
    focusFirstBoxAfter(kFocusAfterStart);
  } else {
    _errorText = startErrorText(AppLocale::s(), *error);
    refresh();
  }
}

QCoro::Task<> AuthScreen::_onVerify() {
  if (_busy || _env.auth == nullptr) co_return;
  // The code is copied now, since the boxes may be cleared before this coroutine ends.
  const QString code = _code();
  // Confirm can be pressed with boxes still empty: four digits, for example, give the message and
  // send no request.
  if (code.size() != kSignInCodeLength) {
    _errorText = AppLocale::s().enterFullCode();
    refresh();
    co_return;
  }
  const QPointer<AuthScreen> self(this);
  _busy = true;
  _errorText.reset();
  refresh();
  // The handlers below write only to these locals, because the screen may be gone when an
  // exception arrives. Members are touched after the check of `self`.
  std::optional<UserProfile> profile;
  std::optional<AuthVerifyError> refused;
  bool failed = false;
  try {
    profile = co_await _env.auth->authVerify(code, this);
  } catch (const AuthVerifyException& e) {
    refused = e.error();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[AuthScreen] sign-in failed:" << e.what();
    failed = true;
  }
  if (!self) co_return;
  if (profile) {
    _busy = false;
    close(profile);
    co_return;
  }
  _busy = false;
  if (refused) {
    _errorText = verifyErrorText(AppLocale::s(), *refused);
    _clearOtp();
    // The boxes are still disabled here and could not take the focus; the delay lets refresh()
    // below enable them first.
    focusFirstBoxAfter(kFocusAfterError);
  } else if (failed) {
    _errorText = AppLocale::s().serverError();
    _clearOtp();
  }
  refresh();
}

void AuthScreen::_onOtpChanged(int box, const QString& text) {
  if (text.size() <= 1) {
    // A digit moves the focus to the next box, except from the last one. An emptied box keeps the
    // focus.
    if (text.size() == 1 && box < kSignInCodeLength - 1) _codeInput->box(box + 1)->setFocus(Qt::OtherFocusReason);
    // Longer texts are spread below, so each box holds one digit at most and a length of six means
    // that all are filled. The check starts whichever box was filled last, for example a gap in
    // the middle.
    if (_code().size() == kSignInCodeLength) (void)_onVerify();
    return;
  }
  const CodeSpread spread = spreadCode(text);
  // All six boxes are rewritten, whichever one got the text: "45" arriving in box 3 puts 4 and 5
  // into the first two, empties the other four and focuses index 2.
  for (int i = 0; i < kSignInCodeLength; ++i) _codeInput->box(i)->setDigits(spread.boxes[static_cast<std::size_t>(i)]);
  if (spread.focus) _codeInput->box(*spread.focus)->setFocus(Qt::OtherFocusReason);
  if (spread.verify) (void)_onVerify();
}

void AuthScreen::_onOtpBackspace(int box) {
  // The first box has no box before it to step back to.
  if (box <= 0 || !_codeInput->box(box)->text().isEmpty()) return;
  CodeBox* previous = _codeInput->box(box - 1);
  previous->setFocus(Qt::OtherFocusReason);
  // One key press both steps back and deletes: with 1, 2 and 3 entered and the focus in the empty
  // fourth box, it removes the 3.
  previous->setDigits(QString());
}

// Callers test _busy first, as this changes the step without regard to a running request.
void AuthScreen::_onBack() {
  _step = Step::start;
  _errorText.reset();
  _clearOtp();
  // Otherwise the timer could move the focus to a code box after the start step has returned.
  _focusTimer.reset();
  refresh();
}

}  // namespace brumora
