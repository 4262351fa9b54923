#pragma once

#include "models/shot_record.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace brumora {

class AppNavigator;
class DialogRoute;

namespace shot_dialog {
class NoteField;
class ProgressStrip;
class SegmentedRow;
}  // namespace shot_dialog

// What the shot details dialog is built with; all of it is copied into the returned record.
struct ShotDetailsDialogOptions {
  QString gameId{};
  std::int64_t endNumber = 1;
  std::int64_t shotNumber = 1;
  QString team = QStringLiteral("red");  // "red" or "yellow"
  std::optional<double> targetX{};
  std::optional<double> targetY{};
  // Shown under the title and stored as the shot's player name.
  QString playerLine{};
  // The stored shot being edited; none for a new shot.
  std::optional<ShotRecord> existingShot{};
  // Start texts of the tactic and team notes, used only where the edited shot has none.
  std::optional<QString> initialTacticNote{};
  std::optional<QString> initialTeamNote{};
};

// Describes one delivery: shot type, difficulty, execution percent, turn and a note. Done closes
// the route with a new ShotRecord that holds no stone geometry (the caller adds it); Cancel
// closes it with nothing. The dialog stores nothing.
class ShotDetailsDialog : public QWidget {
  Q_OBJECT

 public:
  enum class Row { shotType, difficulty, percent, turn };

  explicit ShotDetailsDialog(ShotDetailsDialogOptions options, QWidget* parent = nullptr);
  ~ShotDetailsDialog() override;

  [[nodiscard]] QSize sizeHint() const override;

  [[nodiscard]] shot_dialog::SegmentedRow* row(Row row) const;
  [[nodiscard]] shot_dialog::ProgressStrip* progressStrip() const { return _progress; }
  [[nodiscard]] shot_dialog::NoteField* noteField() const { return _note; }
  [[nodiscard]] QPushButton* cancelButton() const { return _cancelButton; }
  [[nodiscard]] QPushButton* doneButton() const { return _doneButton; }
  [[nodiscard]] QLabel* titleLabel() const { return _title; }
  [[nodiscard]] QLabel* playerLabel() const { return _playerLine; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _prefill();
  QWidget* _buildBody();
  void _onTapped(Row row, const QVariant& value);
  void _refresh();
  [[nodiscard]] int _filledCount() const;
  [[nodiscard]] bool _isComplete() const;
  [[nodiscard]] ShotRecord _record() const;
  void _submit();
  void _cancel();

  ShotDetailsDialogOptions _options;
  std::optional<QString> _category;
  std::optional<std::int64_t> _difficulty;
  std::optional<std::int64_t> _percent;  // -1: no percent
  std::optional<QString> _turn;
  std::optional<QString> _tacticNote;
  std::optional<QString> _teamNote;

  QLabel* _title = nullptr;
  QLabel* _playerLine = nullptr;
  shot_dialog::ProgressStrip* _progress = nullptr;
  shot_dialog::SegmentedRow* _rows[4] = {};
  shot_dialog::NoteField* _note = nullptr;
  QPushButton* _cancelButton = nullptr;
  QPushButton* _doneButton = nullptr;
  QWidget* _body = nullptr;
};

// The dialog as a route that a tap outside does not close; it completes with a ShotRecord or
// with nothing (Cancel, Esc).
[[nodiscard]] std::unique_ptr<DialogRoute> makeShotDetailsDialog(ShotDetailsDialogOptions options);

// Pushes the dialog over the navigator's current route and waits for its answer. The navigator
// is used only before the first suspension.
QCoro::Task<std::optional<ShotRecord>> showShotDetailsDialog(AppNavigator& navigator,
                                                             ShotDetailsDialogOptions options);

}  // namespace brumora
