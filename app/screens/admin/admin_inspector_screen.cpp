/*
 * Shows one of three pages in a stack: a spinner, the login card or the users list. _rebuild alone
 * picks the page, from _checking and the service's loggedIn(), and it runs after the initial
 * check, after a successful login and on each loggedInChanged signal. The card keeps its own busy
 * and error state and reports success through a callback. Both coroutines hold a QPointer to their
 * widget, because the page may be closed while the service is still working.
 */
#include "screens/admin/admin_inspector_screen.h"

#include "screens/admin/admin_page_bar.h"
#include "screens/admin/admin_users_list.h"
#include "services/admin/admin_service.h"
#include "ui/app_navigator.h"
#include "ui/busy_indicator.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace brumora {

namespace {

// Sizes of the login page. cardMaxWidth is applied twice, to the card's surface and to the whole
// card widget, so the two stay the same width.
struct LoginStyle {
  int cardMaxWidth = 440;
  int cardPadding = 28;
  int pagePadding = 16;
  int spacing = 12;
  int shieldSize = 56;
  int buttonSpinner = 18;
  qreal buttonSpinnerStroke = 2.5;
  int buttonIcon = 20;
};
constexpr LoginStyle kLogin;

QString glyph(const QString& name) {
  // The closing 0 is needed: without a length, fromUcs4 reads up to the first zero.
  const char32_t code[] = {materialGlyph(name), 0};
  return QString::fromUcs4(code);
}

}  // namespace

std::function<QWidget*(std::function<void()> close)> adminInspectorPage(AdminInspectorDeps deps) {
  // The dependencies are copied into the factory, so it can be called more than once. The new page
  // has no parent, and the caller has to take ownership of it.
  return [deps](std::function<void()>) -> QWidget* { return new AdminInspectorScreen(deps); };
}

AdminLoginCard::AdminLoginCard(AdminService* admin, std::function<void()> onLoginSuccess, QWidget* parent)
    : QWidget(parent), _admin(admin), _onLoginSuccess(std::move(onLoginSuccess)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new Surface(SurfaceStyle{.color = &ColorRoles::surfaceContainerLow, .radius = 16,
                                        .outline = &ColorRoles::outlineVariant},
                           this);
  card->setMaximumWidth(kLogin.cardMaxWidth);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  outer->addWidget(card);

  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(kLogin.cardPadding, kLogin.cardPadding, kLogin.cardPadding, kLogin.cardPadding);
  column->setSpacing(kLogin.spacing);
  auto* shield = new QLabel(glyph(QStringLiteral("admin_panel_settings")), card);
  shield->setFont(materialIconFont(kLogin.shieldSize));
  shield->setProperty("textRole", QStringLiteral("primary"));
  shield->setAlignment(Qt::AlignCenter);
  column->addWidget(shield);
  auto* title = new QLabel(QStringLiteral("Кабинет администратора"), card);
  title->setFont(appFont(TextStyle::headlineSmall));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  auto* line = new QLabel(QStringLiteral("Защищенный доступ к инспектору матчей и базе данных"), card);
  line->setFont(appFont(TextStyle::bodyMedium));
  line->setProperty("textRole", QStringLiteral("variant"));
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(kLogin.spacing);

  _password = new QLineEdit(card);
  _password->setObjectName(QStringLiteral("adminPassword"));
  _password->setPlaceholderText(QStringLiteral("Мастер-пароль"));
  _password->setAccessibleName(QStringLiteral("Мастер-пароль"));
  _password->setEchoMode(QLineEdit::Password);
  _password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
  _password->addAction(materialIcon(QStringLiteral("lock"), &ColorRoles::onSurfaceVariant), QLineEdit::LeadingPosition);
  // Enter still works in the field while a login runs, since only the button is disabled then; the
  // check keeps a second request from starting.
  connect(_password, &QLineEdit::returnPressed, this, [this] {
    if (!_busy) _handleLogin();
  });
  column->addWidget(_password);
  _errorLabel = new QLabel(card);
  _errorLabel->setFont(appFont(TextStyle::bodySmall));
  _errorLabel->setProperty("textRole", QStringLiteral("error"));
  _errorLabel->setWordWrap(true);
  column->addWidget(_errorLabel);

  _button = new QPushButton(card);
  _button->setObjectName(QStringLiteral("adminLogin"));
  _button->setIconSize({kLogin.buttonIcon, kLogin.buttonIcon});
  // Needs no busy check of its own, because _showState disables the button for as long as a login
  // runs.
  connect(_button, &QPushButton::clicked, this, [this] { _handleLogin(); });
  _buttonSpinner = new BusyIndicator(kLogin.buttonSpinner, kLogin.buttonSpinnerStroke, _button);
  column->addWidget(_button);
  // Gives the button its first text and icon and hides the spinner and the empty error line.
  _showState();
}

// Brings every widget in line with _busy and _error. It has to be called after either one changes,
// as nothing else updates the card.
void AdminLoginCard::_showState() {
  _button->setEnabled(!_busy);
  _button->setText(_busy ? QStringLiteral("Проверка...") : QStringLiteral("Войти в панель"));
  // While busy a small spinner takes the icon's place: the icon slot is kept empty for it.
  _button->setIcon(_busy ? QIcon() : materialIcon(QStringLiteral("login"), &ColorRoles::onPrimary));
  _buttonSpinner->setVisible(_busy);
  if (_busy) {
    const int textWidth = _button->fontMetrics().horizontalAdvance(_button->text());
    // The spinner sits 8 pixels left of the centred text: a button 300 wide with text 80 wide
    // gives 110 - 18 - 8 = 84. On a button 120 wide the result would be -6, so the lower bound of
    // 4 applies.
    const int left = (_button->width() - textWidth) / 2 - kLogin.buttonSpinner - 8;
    _buttonSpinner->setGeometry(std::max(4, left), (_button->height() - kLogin.buttonSpinner) / 2,
                                kLogin.buttonSpinner, kLogin.buttonSpinner);
  }
  _errorLabel->setText(_error.value_or(QString()));
  _errorLabel->setVisible(_error.has_value());
  _password->setProperty("error", _error.has_value());
  // Qt does not apply style sheet rules again when a dynamic property changes; unpolishing and
  // polishing the field makes it look at "error" anew.
  _password->style()->unpolish(_password);
  _password->style()->polish(_password);
}

QCoro::Task<> AdminLoginCard::_handleLogin() {
  QPointer self(this);
  // Spaces around the password are dropped before it is sent, and a field of spaces alone counts
  // as empty.
  const QString text = _password->text().trimmed();
  if (text.isEmpty()) {
    _error = QStringLiteral("Введите мастер-пароль");
    _showState();
    co_return;
  }
  // Set before the wait, so that the disabled button and the Enter check already hold while the
  // request is under way.
  _busy = true;
  _error.reset();
  _showState();
  const bool ok = co_await _admin->login(text);
  // The card may have been destroyed during the wait; no member may be touched before this check.
  if (!self) co_return;
  _busy = false;
  // Once it has signed in, the password is not kept: after a sign-out the field is empty.
  if (ok) _password->clear();
  else _error = QStringLiteral("Неверный мастер-пароль или ошибка сети");
  _showState();
  // Called last, when the card's own state is settled, because the callback switches the page.
  if (ok && _onLoginSuccess) _onLoginSuccess();
}

AdminInspectorScreen::AdminInspectorScreen(AdminInspectorDeps deps, QWidget* parent)
    : QWidget(parent), _deps(std::move(deps)) {
  setAutoFillBackground(true);
  _stack = new QStackedLayout(this);

  _checkingPage = new QWidget(this);
  auto* checkingColumn = new QVBoxLayout(_checkingPage);
  checkingColumn->setContentsMargins(0, 0, 0, 0);
  checkingColumn->addWidget(new AdminPageBar(QString(), _checkingPage));
  checkingColumn->addStretch(1);
  checkingColumn->addWidget(new BusyIndicator(_checkingPage), 0, Qt::AlignCenter);
  checkingColumn->addStretch(1);
  _stack->addWidget(_checkingPage);

  _loginPage = new QWidget(this);
  auto* loginColumn = new QVBoxLayout(_loginPage);
  loginColumn->setContentsMargins(0, 0, 0, 0);
  loginColumn->setSpacing(0);
  loginColumn->addWidget(new AdminPageBar(QStringLiteral("Вход для администратора"), _loginPage));
  auto* scroll = new QScrollArea(_loginPage);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* centre = new QWidget;
  auto* centreColumn = new QVBoxLayout(centre);
  centreColumn->setContentsMargins(kLogin.pagePadding, kLogin.pagePadding, kLogin.pagePadding, kLogin.pagePadding);
  centreColumn->addStretch(1);
  // The callback may hold a plain `this`: the card becomes a descendant of this screen and is
  // destroyed with it.
  _loginCard = new AdminLoginCard(_deps.admin, [this] { _rebuild(); }, centre);
  centreColumn->addWidget(_loginCard, 0, Qt::AlignHCenter);
  centreColumn->addStretch(1);
  _loginCard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  _loginCard->setMaximumWidth(kLogin.cardMaxWidth);
  _loginCard->setMinimumWidth(0);
  scroll->setWidget(centre);
  loginColumn->addWidget(scroll, 1);
  _stack->addWidget(_loginPage);

  // Connected only after the login card exists, since the handler clears its password field, and
  // before the initial check, so that a login change during it is noticed.
  connect(_deps.admin, &AdminService::loggedInChanged, this, &AdminInspectorScreen::_onLoginChanged);
  // _checking is still true here, so this shows the spinner page until the check below has
  // finished.
  _rebuild();
  _checkInitialAuth();
}

AdminInspectorScreen::~AdminInspectorScreen() = default;

// The cast holds because _rebuild stores nothing but an AdminUsersList in this pointer; null stays
// null.
AdminUsersList* AdminInspectorScreen::usersList() const { return static_cast<AdminUsersList*>(_usersList.data()); }

QWidget* AdminInspectorScreen::currentPage() const { return _stack->currentWidget(); }

QCoro::Task<> AdminInspectorScreen::_checkInitialAuth() {
  QPointer self(this);
  co_await _deps.admin->init();
  if (!self) co_return;
  _checking = false;
  _rebuild();
}

void AdminInspectorScreen::_onLoginChanged(bool loggedIn) {
  if (!loggedIn) {
    // A sign-out (a 401 among them) never leaves a password that one Enter would send again.
    _loginCard->passwordField()->clear();
    Route* own = Route::of(this);
    AppNavigator* navigator = own != nullptr ? own->navigator() : nullptr;
    if (navigator != nullptr) {
      // The index is -1 when the route is not in the navigator's list, and the loop then removes
      // nothing.
      const qsizetype at = navigator->routes().indexOf(own);
      // Goes from the top down, so that a removal does not shift the indexes still to come. With
      // five routes and this page at index 2, it removes 4 and then 3.
      for (qsizetype i = navigator->routes().size() - 1; at >= 0 && i > at; --i)
        navigator->removeRoute(navigator->routes().at(i));
    }
  }
  _rebuild();
}

// Can be called repeatedly for the same state: the users list is created only when there is none,
// so a login reported by both the signal and the card's callback does not build it twice.
void AdminInspectorScreen::_rebuild() {
  if (_checking) {
    _stack->setCurrentWidget(_checkingPage);
    return;
  }
  if (_deps.admin->loggedIn()) {
    if (_usersList == nullptr) {
      _usersList = new AdminUsersList(_deps, [admin = _deps.admin] { admin->logout(); }, this);
      _stack->addWidget(_usersList);
    }
    _stack->setCurrentWidget(_usersList);
    _usersList->setFocus();
    return;
  }
  // The list is dropped at sign-out, not just hidden, so the next administrator starts with a new
  // one.
  if (_usersList != nullptr) {
    _stack->removeWidget(_usersList);
    _usersList->hide();
    // Deleted later because the sign-out may have been started from the list itself, whose code
    // would still be running.
    _usersList->deleteLater();
    // The QPointer would clear itself only at the actual deletion; clearing it now makes
    // usersList() empty at once and lets a quick new login build another list.
    _usersList = nullptr;
  }
  _stack->setCurrentWidget(_loginPage);
  _loginCard->passwordField()->setFocus();
}

void AdminInspectorScreen::mousePressEvent(QMouseEvent* event) {
  QWidget* focused = QApplication::focusWidget();
  // A press beside the fields takes the focus away from them, but only from a widget inside this
  // screen.
  if (focused != nullptr && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace brumora
