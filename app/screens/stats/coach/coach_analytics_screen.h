#pragma once

// Coach analytics, a module of the statistics menu: hammer, force, steal and blank figures per
// team, and each player's mean percent per shot type under five filters. It writes nothing; it
// reads the device's end scores only when the menu passed none.

#include "stats/coach_analytics_inputs.h"
#include "screens/stats/coach/core/coach_shots_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace brumora {

class CoachHammerTab;
class CoachPlayerShotTypeTab;

class GameStore;

class CoachAnalyticsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CoachAnalyticsScreen(CoachAnalyticsInputs inputs, CoachAnalyticsDeps deps = {},
                                QWidget* parent = nullptr);
  ~CoachAnalyticsScreen() override;

  [[nodiscard]] const CoachAnalyticsInputs& inputs() const { return _inputs; }
  // The app bar's text: the given title, in the current language when it was the module's name.
  [[nodiscard]] QString title() const;
  [[nodiscard]] bool isLoaded() const { return _loaded; }
  [[nodiscard]] const std::vector<EndScore>& endScores() const { return _endScores; }
  [[nodiscard]] const CoachFilters& filters() const { return _filters; }
  [[nodiscard]] const CoachShotsModel& model() const { return *_model; }

  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] QTabBar* tabBar() const { return _tabBar; }
  // Shown while the end scores are read.
  [[nodiscard]] QProgressBar* progressIndicator() const { return _progress; }
  // Shown in place of the tabs when the end scores could not be read; none before.
  [[nodiscard]] QLabel* errorMessage() const { return _error; }
  // The store's own words under it.
  [[nodiscard]] QLabel* errorReason() const { return _errorReason; }
  [[nodiscard]] CoachHammerTab* hammerTab() const { return _hammerTab; }
  [[nodiscard]] CoachPlayerShotTypeTab* playerTab() const { return _playerTab; }

 private:
  // Every text in the current language; figures, filters, the tab and the game stay.
  void _retranslate();
  void _load();
  void _showLoaded(std::vector<EndScore> endScores);
  void _showError(const QString& reason);
  void _setFilters(CoachFilters filters);
  void _selectGame(std::optional<QString> gameId);

  const CoachAnalyticsInputs _inputs;
  const CoachAnalyticsDeps _deps;
  std::unique_ptr<CoachShotsModel> _model;
  bool _loaded = false;
  std::vector<EndScore> _endScores;
  CoachFilters _filters;

  // The title was the module's name in the language of the moment it was made.
  const bool _titleIsModuleName;
  QToolButton* _back;
  QLabel* _title;
  QTabBar* _tabBar;
  QStackedWidget* _body;
  QWidget* _loading;
  QProgressBar* _progress;
  QStackedWidget* _tabs = nullptr;
  QLabel* _error = nullptr;
  QLabel* _errorReason = nullptr;
  CoachHammerTab* _hammerTab = nullptr;
  CoachPlayerShotTypeTab* _playerTab = nullptr;
};

}  // namespace brumora
