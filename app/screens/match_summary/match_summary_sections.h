#pragma once

// The four parts of the match summary, top to bottom: the result, the scoreboard, the two sides
// compared and the actions. Each shows what it is given and keeps nothing of its own.

#include "screens/match_summary/core/match_summary_data.h"
#include "screens/match_summary/core/summary_sections_model.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace brumora {

class BusyIndicator;
class CurlingScoreboard;
struct EndScore;

// A team's name under or beside its dot in the score row: at most two lines, cut with an
// ellipsis; the winner's extra-bold in the main text colour, any other semi-bold and muted.
class TeamScoreColumn : public QWidget {
  Q_OBJECT

 public:
  TeamScoreColumn(const QString& name, QColor color, bool isWinner, bool dotAfterName,
                  QWidget* parent = nullptr);
  [[nodiscard]] QString name() const { return _name; }
  [[nodiscard]] bool isWinner() const { return _isWinner; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QStringList lines(int textWidth) const;
  [[nodiscard]] int textWidthFor(int width) const;

  QString _name;
  QColor _color;
  bool _isWinner;
  bool _dotAfterName;
};

// The winner chip, tinted with the winner's colour, or the draw chip in the theme's colours.
class WinnerChip : public QWidget {
  Q_OBJECT

 public:
  WinnerChip(const QString& text, std::optional<QColor> winnerColor, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] bool isDraw() const { return !_color; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  std::optional<QColor> _color;
};

// Trophy, winner chip, the two names around the score, and the planned ends.
class VictoryHeader : public QWidget {
  Q_OBJECT

 public:
  explicit VictoryHeader(const MatchSummaryData& data, QWidget* parent = nullptr);
  [[nodiscard]] WinnerChip* chip() const { return _chip; }
  [[nodiscard]] QString scoreText() const;
  [[nodiscard]] QString endsText() const;
  [[nodiscard]] TeamScoreColumn* redColumn() const { return _red; }
  [[nodiscard]] TeamScoreColumn* yellowColumn() const { return _yellow; }

 private:
  WinnerChip* _chip;
  QLabel* _score;
  QLabel* _ends;
  TeamScoreColumn* _red;
  TeamScoreColumn* _yellow;
};

// The end-by-end scoreboard of the game; a tap on an end does nothing.
class ScoreboardSection : public QWidget {
  Q_OBJECT

 public:
  ScoreboardSection(const MatchSummaryData& data, const std::vector<EndScore>& endScores,
                    const std::map<std::int64_t, QString>& powerPlayEnds,
                    QWidget* parent = nullptr);
  [[nodiscard]] CurlingScoreboard* scoreboard() const { return _scoreboard; }

 private:
  CurlingScoreboard* _scoreboard;
};

// One comparison row: the two texts around the label, and under them the split bar.
class StatComparisonItem : public QWidget {
  Q_OBJECT

 public:
  StatComparisonItem(ComparisonRow row, QColor redColor, QColor yellowColor,
                     QWidget* parent = nullptr);
  [[nodiscard]] const ComparisonRow& row() const { return _row; }
  [[nodiscard]] ComparisonSplit split() const {
    return comparisonSplit(_row.redValue, _row.yellowValue);
  }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ComparisonRow _row;
  QColor _redColor;
  QColor _yellowColor;
};

// The two sides' names and five comparisons.
class TeamStatsSection : public QWidget {
  Q_OBJECT

 public:
  explicit TeamStatsSection(const MatchSummaryData& data, QWidget* parent = nullptr);
  [[nodiscard]] const QList<StatComparisonItem*>& items() const { return _items; }

 private:
  QList<StatComparisonItem*> _items;
};

struct BottomActionsCallbacks {
  std::function<void()> onReview;
  std::function<void()> onStats;
  std::function<void()> onShare;
  std::function<void()> onFinish;
  std::function<void()> onEdit;
};

// Review and statistics, edit, share and finish; marked for the tutorial as the summary's
// buttons. Pairs of buttons stand side by side while their texts fit, else one above the other.
class BottomActions : public QWidget {
  Q_OBJECT

 public:
  BottomActions(BottomActionsCallbacks callbacks, bool isSharing, QWidget* parent = nullptr);

  // While sharing the share button shows a small progress indicator and cannot be pressed.
  void setSharing(bool sharing);
  [[nodiscard]] bool isSharing() const { return _sharing; }

  [[nodiscard]] QPushButton* reviewButton() const { return _review; }
  [[nodiscard]] QPushButton* statsButton() const { return _stats; }
  [[nodiscard]] QPushButton* editButton() const { return _edit; }
  [[nodiscard]] QPushButton* shareButton() const { return _share; }
  [[nodiscard]] QPushButton* finishButton() const { return _finish; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrangePairs();

  QPushButton* _review;
  QPushButton* _stats;
  QPushButton* _edit;
  QPushButton* _share;
  QPushButton* _finish;
  QBoxLayout* _topPair;
  QBoxLayout* _bottomPair;
  BusyIndicator* _shareProgress;
  bool _sharing = false;
};

}  // namespace brumora
