#pragma once

#include "models/curling_stone_colors.h"
#include "models/end_score.h"
#include "screens/game/dialogs/end_score_choice.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

class QButtonGroup;
class QComboBox;
class QRadioButton;

namespace brumora {

class AppNavigator;
class AppStrings;

struct EndScoreDialogOptions {
  std::int64_t endNumber = 1;
  std::optional<EndScore> storedScore{};
  QString gameId{};
  QString redName{};
  // The colours of the game's stones; the caller falls back to the standard side colours.
  QColor redColor = QColor::fromRgba(CurlingStoneColors::kRed);
  QColor yellowColor = QColor::fromRgba(CurlingStoneColors::kYellow);
  QString yellowName{};
};

// Asks who scored in an end and how many points. Completes with the end's score on Save, with
// nothing on Cancel, a tap outside or Esc. Used both to enter and to correct an end.
QCoro::Task<std::optional<EndScore>> showEditScoreDialog(AppNavigator& navigator,
                                                         EndScoreDialogOptions options);

// The dialog's body: the three side choices and the points drop-down.
class EndScoreDialogBody : public QWidget {
  Q_OBJECT

 public:
  EndScoreDialogBody(const EndScoreDialogOptions& options, const AppStrings& strings,
                     QWidget* parent = nullptr);

  [[nodiscard]] const EndScoreChoice& choice() const { return _choice; }
  // What Save gives: the stored score as it stands until the coach changes the side or the
  // points, so that a value the dialog does not offer is never rewritten unasked.
  [[nodiscard]] EndScore result(const QString& gameId, std::int64_t endNumber) const;
  [[nodiscard]] QRadioButton* sideButton(EndScoreSide side) const;
  [[nodiscard]] QComboBox* pointsBox() const { return _pointsBox; }
  [[nodiscard]] QWidget* pointsRow() const { return _pointsRow; }

 private:
  void setSide(EndScoreSide side);

  EndScoreChoice _choice;
  std::optional<EndScore> _stored;
  bool _touched = false;
  QButtonGroup* _sides;
  QWidget* _pointsRow;
  QComboBox* _pointsBox;
};

}  // namespace brumora
