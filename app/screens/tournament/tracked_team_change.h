#pragma once
// Choosing the tournament's tracked team: the names to offer, the dialog that only asks, and the
// change that stores the answer in the discipline's store.
#include "models/tournament.h"

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace brumora {

class AppNavigator;
class DialogRoute;
class GameStore;

// The dialog's answer: a name, or none to clear the tracked team. No answer at all means the
// dialog was dismissed.
struct TrackedTeamPick {
  std::optional<QString> name;
};

// One line of the dialog: a radio mark and the label.
class TrackedTeamOption : public QWidget {
  Q_OBJECT
 public:
  TrackedTeamOption(const QString& label, bool selected, std::function<void()> onTap,
                    QWidget* parent = nullptr);
  [[nodiscard]] QString label() const { return _label; }
  [[nodiscard]] bool isSelected() const { return _selected; }
  void activate();
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString _label;
  bool _selected;
  std::function<void()> _onTap;
};

// "My team for stats": no team first, then one option per candidate. The route completes with a
// TrackedTeamPick.
[[nodiscard]] std::unique_ptr<DialogRoute> makeTrackedTeamDialog(
    const std::optional<QString>& current, const QStringList& candidates);

// What a pick stored: the tournament as it is stored now with the tracked team picked, or none
// when the tournament is no longer stored (deleted elsewhere while the dialog was open) and
// nothing was written.
struct TrackedTeamChanged {
  std::optional<Tournament> stored;
};

// Shows the dialog and stores the answer in `store`, the tournament's own (also when the same
// team is picked again), on the tournament as stored at that moment: only its tracked team
// changes. None when the dialog was dismissed. A failed save raises and nothing is returned.
QCoro::Task<std::optional<TrackedTeamChanged>> changeTrackedTeam(AppNavigator& navigator,
                                                                 QStringList candidates,
                                                                 Tournament tournament, GameStore& store);

}  // namespace brumora
