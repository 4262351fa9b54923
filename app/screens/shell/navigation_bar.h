#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace brumora {

struct NavigationDestination {
  QString icon;          // Material icon name, drawn outlined while not selected
  QString selectedIcon;  // drawn filled while selected
  QString label;
};

// The shell's bottom navigation bar: destinations with icon and label; the selected one sits on
// a pill in the primary container colour.
class NavigationBar : public QWidget {
  Q_OBJECT

 public:
  explicit NavigationBar(QWidget* parent = nullptr);

  void setDestinations(const QList<NavigationDestination>& destinations);
  void setSelectedIndex(int index);
  [[nodiscard]] int selectedIndex() const { return _selected; }
  // The destination's button (for tutorial targets and tests).
  [[nodiscard]] QAbstractButton* destinationButton(int index) const;

 Q_SIGNALS:
  void destinationSelected(int index);

 private:
  void restyle();
  QList<QAbstractButton*> _buttons;
  QList<NavigationDestination> _destinations;
  int _selected = 0;
};

}  // namespace brumora
