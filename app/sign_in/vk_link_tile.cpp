/*
 * Shows the state of linking a VK ID and runs the linking as a coroutine. The profile, the linking
 * flag, the error and the confirmation code are the state; refresh() turns them into texts,
 * visibility, cursor and focus policy, so code that changes one of them calls refresh()
 * afterwards. A click or key press goes through tappable() to _link(), which awaits the service,
 * stores the outcome and reports success to the owner. The tile can be destroyed during that wait,
 * so _link() reaches it afterwards only through a guarded pointer.
 */
#include "sign_in/vk_link_tile.h"

#include "l10n/app_locale.h"
#include "l10n/app_strings.h"
#include "sign_in/core/sign_in_messages.h"
#include "sign_in/sign_in_elements.h"
#include "ui/busy_indicator.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct TileStyle {
  int paddingH = 16;
  int paddingV = 10;
  int gap = 16;
  int iconSize = 24;
  int progressDiameter = 20;
  qreal progressStroke = 2.5;
  int radius = 12;
  // Opacity of the onSurface fill, which paintEvent() draws for keyboard focus as well as for
  // hover.
  qreal hoverOpacity = 0.08;
};
constexpr TileStyle kTileStyle;

}  // namespace

VkLinkTile::VkLinkTile(SignInEnv env, std::optional<UserProfile> profile, std::function<void()> onLinked,
                       QWidget* parent)
    : QWidget(parent), _env(std::move(env)), _profile(std::move(profile)), _onLinked(std::move(onLinked)) {
  setObjectName(QStringLiteral("vkLinkTile"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTileStyle.paddingH, kTileStyle.paddingV, kTileStyle.paddingH, kTileStyle.paddingV);
  row->setSpacing(kTileStyle.gap);
  _icon = new QLabel(this);
  _icon->setFixedSize(kTileStyle.iconSize, kTileStyle.iconSize);
  row->addWidget(_icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = new QLabel(this);
  _title->setFont(appFont(TextStyle::bodyLarge));
  _title->setWordWrap(true);
  texts->addWidget(_title);
  _subtitle = new QLabel(this);
  _subtitle->setObjectName(QStringLiteral("vkLinkSubtitle"));
  _subtitle->setTextFormat(Qt::PlainText);  // the confirmation code comes from the back end
  _subtitle->setFont(appFont(TextStyle::bodyMedium));
  _subtitle->setWordWrap(true);
  _subtitle->setProperty("textRole", QStringLiteral("variant"));
  texts->addWidget(_subtitle);
  row->addLayout(texts, 1);
  _progress = new BusyIndicator(kTileStyle.progressDiameter, kTileStyle.progressStroke, this);
  _progress->setColor(accentColors().vk);
  row->addWidget(_progress, 0, Qt::AlignVCenter);
  // Comes last because refresh() writes through the four child pointers, which are not set until
  // the lines above have run.
  retranslate();
}

VkLinkTile::~VkLinkTile() = default;

void VkLinkTile::setProfile(std::optional<UserProfile> profile) {
  _profile = std::move(profile);
  refresh();
}

void VkLinkTile::retranslate() { refresh(); }

QString VkLinkTile::title() const { return _title->text(); }

// isVisible() is also false while a parent is hidden, so this is empty until the tile is really on
// screen.
QString VkLinkTile::subtitle() const { return _subtitle->isVisible() ? _subtitle->text() : QString(); }

bool VkLinkTile::tappable() const {
  // The _linking term keeps a second tap from starting another link while one is running.
  return _profile && _profile->provider() == AccountProvider::telegram && !_profile->vkLinked && !_linking;
}

void VkLinkTile::refresh() {
  const AppStrings& s = AppLocale::s();
  const bool telegram = _profile && _profile->provider() == AccountProvider::telegram;
  setVisible(telegram);
  // A hidden tile keeps its old texts; they are set again when a Telegram profile arrives.
  if (!telegram) return;
  const bool linked = _profile->vkLinked;
  const QColor blue = accentColors().vk;
  _icon->setPixmap(materialIcon(linked ? QStringLiteral("check_circle") : QStringLiteral("link"), blue)
                       .pixmap(QSize(kTileStyle.iconSize, kTileStyle.iconSize), devicePixelRatioF()));
  _title->setText(linked ? s.vkLinkedLabel() : s.linkVk());
  QString subtitle;
  if (!linked) {
    // The code comes first, then the last error, then the standing hint. _link() clears both code
    // and error at its start, so the hint shows until the code arrives.
    if (_linking && !_code.isEmpty()) {
      subtitle = s.vkConfirmCode(_code) + QLatin1Char('\n') + s.vkConfirmHint();
    } else {
      subtitle = _error.value_or(s.linkVkHint());
    }
  }
  _subtitle->setText(subtitle);
  _subtitle->setVisible(!linked);
  _progress->setVisible(!linked && _linking);
  setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable() ? Qt::StrongFocus : Qt::NoFocus);
  update();
}

void VkLinkTile::paintEvent(QPaintEvent*) {
  // Setting Qt::NoFocus does not take away focus the tile already has, so tappable() is asked here
  // as well.
  if (!(_hovered && tappable()) && !(hasFocus() && tappable())) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(themeColor(this, &ColorRoles::onSurface, kTileStyle.hoverOpacity));
  p.drawRoundedRect(rect(), kTileStyle.radius, kTileStyle.radius);
}

void VkLinkTile::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QWidget::enterEvent(event);
}

void VkLinkTile::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void VkLinkTile::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the pressed widget even when the pointer has left it; the rect() test
  // lets the user drag off to call the tap off.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tappable()) {
    (void)_link();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void VkLinkTile::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && tappable()) {
    (void)_link();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Both callers drop the returned task, so errors are caught inside instead of being left for
// someone who awaits it.
QCoro::Task<> VkLinkTile::_link() {
  if (!tappable() || !_env.isComplete()) co_return;
  const QPointer<VkLinkTile> self(this);
  // Set before the first suspension, so a repeated key press already finds the tile not tappable.
  _linking = true;
  _error.reset();
  _code.clear();
  refresh();
  const std::shared_ptr<VkAuthService> service = _env.makeVkAuthService();
  // The tile's destruction is the one thing that cancels linking; QPointer turns null when that
  // happens.
  const VkIsCancelled isCancelled = [self] { return self.isNull(); };
  const VkOnConfirmCode onConfirmCode = [self](QString code) {
    if (self.isNull()) return;
    self->_code = std::move(code);
    self->refresh();
  };
  bool linked = false;
  std::optional<VkAuthError> error;
  std::exception_ptr unexpected;
  try {
    co_await service->link(isCancelled, onConfirmCode, this);
    linked = true;
  } catch (const VkAuthException& e) {
    error = e.error();
  } catch (...) {
    unexpected = std::current_exception();
  }
  // The locals live in the coroutine frame and outlast the tile, but its members do not, hence the
  // test before touching them.
  if (self) {
    if (error && *error != VkAuthError::cancelled) _error = vkLinkMessage(AppLocale::s(), *error);
    _linking = false;
    _code.clear();
    refresh();
  }
  // Passed on even when the tile is gone, and after the reset above, so the row does not stay
  // busy.
  if (unexpected) passOnUncaught(unexpected);
  // The tile does not mark itself linked: the row changes once setProfile() brings a profile with
  // vkLinked set.
  if (self && linked && _onLinked) _onLinked();
}

}  // namespace brumora
