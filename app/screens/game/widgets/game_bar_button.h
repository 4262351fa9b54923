#pragma once

#include "ui/theme.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace brumora {

class AppStrings;

struct GameBarButtonStyle {
  int side = 36;
  int iconSize = 20;
  // A shaded square with an outline (the bottom bar), else a bare icon (the top bar).
  bool shaded = false;
  ColorRole iconRole = &ColorRoles::onSurfaceVariant;
};

// An icon button of the game bars. Disabled, its icon is drawn at 38 % of the text colour and a
// press does nothing.
class GameBarButton : public QAbstractButton {
  Q_OBJECT

 public:
  GameBarButton(const QString& iconName, GameBarButtonStyle style, QWidget* parent = nullptr);

  [[nodiscard]] QString iconName() const { return _iconName; }
  void setIconName(const QString& name);
  [[nodiscard]] ColorRole iconRole() const { return _style.iconRole; }
  void setIconRole(ColorRole role);
  // A 7 pixel dot over the top right corner, 6 pixels from the top and the right edge.
  [[nodiscard]] bool hasBadge() const { return _badge.has_value(); }
  [[nodiscard]] QRect badgeRect() const;
  void setBadge(std::optional<ColorRole> role);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString _iconName;
  GameBarButtonStyle _style;
  std::optional<ColorRole> _badge;
  bool _keyboardFocus = false;  // the focus ring shows for keyboard focus only
};

// The text table a bar reads: the pinned one, else the active language's.
[[nodiscard]] const AppStrings& barStrings(const std::optional<AppStrings>& pinned);
// Calls `refresh` whenever the interface language or the theme changes, while `owner` lives.
void followLanguageAndTheme(QWidget* owner, const std::function<void()>& refresh);

}  // namespace brumora
