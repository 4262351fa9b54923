#pragma once
// The display elements of the tournament screens: the header card, what a game's card shows and
// the view of a tournament without games. They read no store; every action is a callback.
#include "models/game.h"
#include "models/tournament.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace brumora {

class ElidedLabel;
class TrackedTeamText;

// A rounded pill with one line of text; its colours are read when it paints, so a theme switch
// needs no rebuild.
class TournamentPill : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor()>;
  TournamentPill(const QString& text, const QFont& font, ColorFn background, ColorFn foreground,
                 QWidget* parent = nullptr);
  void setText(const QString& text);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] QColor backgroundColor() const { return _background(); }
  [[nodiscard]] QColor textColor() const { return _foreground(); }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  ColorFn _background;
  ColorFn _foreground;
};

// One figure of the header: icon and label on a small line, the value below in bold.
class TournamentMetricBadge : public QWidget {
  Q_OBJECT
 public:
  TournamentMetricBadge(const QString& label, const QString& value, const QString& icon,
                        std::function<QColor()> color, QWidget* parent = nullptr);
  [[nodiscard]] QString label() const { return _label; }
  [[nodiscard]] QString value() const { return _value; }
  [[nodiscard]] QColor color() const { return _color(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 private:
  QString _label;
  QString _value;
  QString _icon;
  std::function<QColor()> _color;
};

struct TournamentHeroHeaderParams {
  Tournament tournament{};
  std::int64_t gamesCount = 0;
  // The discipline's badge.
  QString badge{};
  std::optional<std::int64_t> wins{};
  std::optional<std::int64_t> losses{};
  std::optional<std::int64_t> avgPercent{};
  std::function<void()> onOpenStats{};
  std::function<void()> onChangeTrackedTeam{};
};

// The tournament's facts, its tracked team and the tracked team's figures.
class TournamentHeroHeader : public QWidget {
  Q_OBJECT
 public:
  explicit TournamentHeroHeader(TournamentHeroHeaderParams params, QWidget* parent = nullptr);
  [[nodiscard]] const QList<TournamentMetricBadge*>& metrics() const { return _metrics; }
  [[nodiscard]] QPushButton* statsButton() const { return _stats; }
  [[nodiscard]] QWidget* trackedChip() const { return _trackedChip; }
  [[nodiscard]] QString trackedText() const;
  // The tracked team's name as written: whole, or cut where even a line of its own is too short.
  [[nodiscard]] QString trackedShownText() const;
  [[nodiscard]] QString factsText() const;  // location (when shown) and date, " · " between

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<TournamentMetricBadge*> _metrics;
  QPushButton* _stats = nullptr;
  QWidget* _trackedChip = nullptr;
  TrackedTeamText* _trackedValue = nullptr;
  QStringList _facts;
};

// What a game's card shows (the cards are painted: tournament_game_list.h).
struct TournamentGameCardParams {
  Game game{};
  std::int64_t number = 1;
  std::optional<std::int64_t> redScore{};
  std::optional<std::int64_t> yellowScore{};
  std::optional<QString> trackedTeamName{};
};

enum class TrackedOutcome { none, win, loss };

// Whether the game is decided and who won it, and what that means for the tracked team.
struct TournamentGameResult {
  bool decided = false;
  bool redWon = false;
  bool yellowWon = false;
  TrackedOutcome tracked = TrackedOutcome::none;
};
[[nodiscard]] TournamentGameResult tournamentGameResult(const TournamentGameCardParams& params);

// Shown in place of the cards while the tournament has no games.
class TournamentEmptyView : public QWidget {
  Q_OBJECT
 public:
  explicit TournamentEmptyView(std::function<void()> onCreate, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* createButton() const { return _create; }

 private:
  QPushButton* _create = nullptr;
};

// "DD.MM.YYYY" of the local date.
[[nodiscard]] QString tournamentDateText(const DateTime& time);

}  // namespace brumora
