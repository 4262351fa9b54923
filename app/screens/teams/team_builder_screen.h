#pragma once

#include "models/predefined_team.h"
#include "models/team.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace brumora {

class LabeledField;
class PageRoute;
class PlayerCard;
class SaveProgress;
class Surface;

// The full-page editor of one classic team: its name, four players and an optional alternate.
// It stores nothing: Save builds the team and awaits `onSave`; when that completes the page
// closes itself, when it throws the page stays as it was, Save enabled again, and the error
// goes on to whoever awaited the save (the Save button logs it).
class TeamBuilderScreen : public QWidget {
  Q_OBJECT

 public:
  using OnSave = std::function<QCoro::Task<void>(Team team)>;
  // True when another team of the discipline holds the typed (trimmed) name; asked at each save.
  using NameTaken = std::function<bool(const QString& name)>;
  static constexpr int kSuggestionsHeight = 250;

  // Without `nameTaken` any name that is not blank is taken as it is.
  TeamBuilderScreen(std::optional<Team> team, OnSave onSave, QList<PredefinedTeam> predefinedTeams,
                    NameTaken nameTaken = {}, QWidget* parent = nullptr);
  ~TeamBuilderScreen() override;

  // Takes the suggestion at `index` of the list shown.
  void chooseSuggestion(int index);

  // The back action while this page is on top: closes the suggestions first. True when taken.
  bool handleBack();

  [[nodiscard]] LabeledField* nameField() const { return _nameField; }
  [[nodiscard]] const QList<PlayerCard*>& players() const { return _players; }
  [[nodiscard]] QStringList rowTexts() const;
  [[nodiscard]] QToolButton* addButton() const { return _add; }
  [[nodiscard]] QPushButton* saveButton() const { return _saveButton; }
  [[nodiscard]] SaveProgress* saveProgress() const { return _progress; }
  [[nodiscard]] QWidget* suggestionsPopup() const;
  [[nodiscard]] QListWidget* suggestionList() const { return _suggestionList; }
  [[nodiscard]] QWidget* playersList() const { return _rows; }
  [[nodiscard]] bool isSaving() const { return _saving; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The screen's operations, as its buttons, rows and drags run them.
  void _addPlayer();
  void _removePlayer(int index);
  // Moves the row at `oldIndex` to the drop slot `newIndex`, counted before the move.
  void _onReorder(int oldIndex, int newIndex);
  QCoro::Task<void> _save();
  PlayerCard* makeCard(const QString& text, std::optional<Player> original);
  void setRows(QList<PlayerCard*> cards);
  void relayoutRows();
  [[nodiscard]] bool validate();
  [[nodiscard]] Team buildTeam() const;
  void updateSaveButton();
  void updateSuggestions();
  void hideSuggestions();
  void placeSuggestions();
  void onFocusChanged(QWidget* old, QWidget* now);
  void onDragMoved(PlayerCard* card, QPoint global);
  void onDragFinished(PlayerCard* card, QPoint global);
  [[nodiscard]] int dropSlotAt(QPoint global) const;
  QCoro::Task<void> saveFromButton();

  std::optional<Team> _team;
  OnSave _onSave;
  NameTaken _nameTaken;
  QList<PredefinedTeam> _predefinedTeams;
  QList<PredefinedTeam> _shownSuggestions;
  QList<PlayerCard*> _players;
  bool _saving = false;

  LabeledField* _nameField;
  QToolButton* _add;
  QScrollArea* _scroll;
  QWidget* _rows;
  QVBoxLayout* _rowsLayout;
  QVBoxLayout* _formLayout = nullptr;
  QVBoxLayout* _bottomLayout = nullptr;
  QFrame* _dropIndicator;
  QPushButton* _saveButton;
  SaveProgress* _progress;
  Surface* _suggestions;
  QListWidget* _suggestionList;
};

// A page route for the builder: the back action closes its suggestions before the page.
[[nodiscard]] std::unique_ptr<PageRoute> makeTeamBuilderRoute(TeamBuilderScreen* screen);

}  // namespace brumora
