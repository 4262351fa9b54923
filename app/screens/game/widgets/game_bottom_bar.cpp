/*
 * Builds one row of five buttons and keeps their enabled state, icon and texts in step with the
 * values handed over by the game screen. The constructor creates and wires the widgets once;
 * setValues(), setStrings() and a change of language or theme then run refresh() on those same
 * widgets. A click looks up its callback in _values at that moment, so new values also change what
 * the buttons do, without any reconnecting.
 */
#include "screens/game/widgets/game_bottom_bar.h"

#include "board/core/game_bar_texts.h"
#include "screens/game/widgets/game_bar_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace brumora {

namespace {

struct BottomBarStyle {
  QMargins margins{8, 6, 8, 6};
  int buttonSide = 36;
  int iconSize = 17;
  int pairGap = 6;
  int nextShotMargin = 8;
  int nextShotHeight = 36;
  int nextShotRadius = 10;
};
constexpr BottomBarStyle kBottomBarStyle;

}  // namespace

GameBottomBar::GameBottomBar(GameBottomBarValues values, QWidget* parent)
    : QWidget(parent), _values(std::move(values)) {
  // The lambda captures `this` to make each button a child of the bar, so Qt deletes it together
  // with the bar.
  const auto iconButton = [this](const char* icon, ColorRole role) {
    return new GameBarButton(QString::fromLatin1(icon),
                             {.side = kBottomBarStyle.buttonSide, .iconSize = kBottomBarStyle.iconSize,
                              .shaded = true, .iconRole = role},
                             this);
  };
  _preview = iconButton("visibility", &ColorRoles::primary);
  _rotate = iconButton("screen_rotation_alt", &ColorRoles::primary);
  _reset = iconButton("restart_alt", &ColorRoles::error);
  _undo = iconButton("undo", &ColorRoles::onSurfaceVariant);
  _nextShot = new QPushButton(this);
  _nextShot->setCursor(Qt::PointingHandCursor);
  // Expanding width and the stretch of 1 below give this button the room left by the icon buttons.
  // Its height comes from the style sheet, where the minimum and the maximum are equal.
  _nextShot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _nextShot->setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; "
                                          "border-radius: %2px; padding: 0 12px; }")
                               .arg(kBottomBarStyle.nextShotHeight)
                               .arg(kBottomBarStyle.nextShotRadius));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kBottomBarStyle.margins);
  // Zero spacing leaves the addSpacing() calls as the only gaps; otherwise the layout's own
  // spacing would add to them.
  row->setSpacing(0);
  row->addWidget(_preview);
  row->addSpacing(kBottomBarStyle.pairGap);
  row->addWidget(_rotate);
  row->addSpacing(kBottomBarStyle.nextShotMargin);
  row->addWidget(_nextShot, 1);
  row->addSpacing(kBottomBarStyle.nextShotMargin);
  row->addWidget(_reset);
  row->addSpacing(kBottomBarStyle.pairGap);
  row->addWidget(_undo);

  // `action` is a pointer to a member, not a copy of the function, so it finds the current
  // callback after setValues(). An empty std::function is skipped, since calling one throws.
  const auto wire = [this](QAbstractButton* button, std::function<void()> GameBottomBarValues::*action) {
    connect(button, &QAbstractButton::clicked, this, [this, button, action] {
      const auto& call = _values.*action;
      if (button->isEnabled() && call) call();
    });
  };
  wire(_preview, &GameBottomBarValues::onPreview);
  wire(_rotate, &GameBottomBarValues::onRotate);
  wire(_nextShot, &GameBottomBarValues::onNextShot);
  wire(_reset, &GameBottomBarValues::onResetShotCall);
  wire(_undo, &GameBottomBarValues::onUndo);

  TutorialTarget::mark(_preview, TutorialAnchor::previewButton);
  TutorialTarget::mark(_rotate, TutorialAnchor::rotateBoardButton);
  TutorialTarget::mark(_nextShot, TutorialAnchor::nextShotButton);
  TutorialTarget::mark(_reset, TutorialAnchor::resetShotCallButton);
  TutorialTarget::mark(_undo, TutorialAnchor::undoButton);
  // This must follow the creation of the buttons, because refresh() uses all five without a null
  // check.
  followLanguageAndTheme(this, [this] { refresh(); });
  refresh();
}

void GameBottomBar::setValues(GameBottomBarValues values) {
  _values = std::move(values);
  refresh();
}

void GameBottomBar::setStrings(std::optional<AppStrings> strings) {
  _strings = std::move(strings);
  refresh();
}

void GameBottomBar::refresh() {
  const AppStrings& s = barStrings(_strings);
  // Only preview, reset and undo depend on the game's state here; rotate and "Next shot" are left
  // enabled.
  const BottomBarEnablement e =
      bottomBarEnablement(_values.hasBroom, _values.hasTarget, _values.hasShotCall, _values.canUndo);
  _preview->setEnabled(e.preview);
  _reset->setEnabled(e.reset);
  _undo->setEnabled(e.undo);
  _rotate->setIconName(rotateIconName(_values.isRotated));
  _preview->setToolTip(s.preview());
  _rotate->setToolTip(s.rotateBoard());
  _nextShot->setText(s.nextShot());
  _reset->setToolTip(s.resetShotCall());
  _undo->setToolTip(s.undoShot());
}

}  // namespace brumora
