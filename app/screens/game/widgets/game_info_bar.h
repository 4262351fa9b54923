#pragma once

#include "l10n/app_strings.h"
#include "models/curling_stone_colors.h"
#include "models/dm_team.h"
#include "board/core/game_bar_texts.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace brumora {

// The two pairs of a mixed-doubles game, as the info bar shows them.
struct InfoBarPairs {
  DmTeam red;
  DmTeam yellow;
};

// What the live screen hands to its info bar.
struct GameInfoBarValues {
  int currentEnd = 1;
  int totalEnds = 10;
  int currentShot = 1;
  int deliveriesPerEnd = kClassicDeliveriesPerEnd;
  QString currentTeam = QStringLiteral("red");
  QString redTeamName;
  QString yellowTeamName;
  QString hammerTeamName;
  QColor hammerStoneColor = QColor::fromRgba(CurlingStoneColors::kYellow);
  QString playerName;
  QColor redColor = QColor::fromRgba(CurlingStoneColors::kRed);
  QColor yellowColor = QColor::fromRgba(CurlingStoneColors::kYellow);
  bool isExtraEnd = false;
  int extraEndNumber = 0;
  // With pairs, the pill shows the throwing pair's name instead of the team's, and the bar works
  // out the thrower from the delivery instead of reading `playerName`.
  std::optional<InfoBarPairs> pairs;
};

// What an info bar shows, worked out from its values.
struct InfoBarContent {
  QString endText;
  bool endAccent = false;  // an extra end
  QString deliveryText;
  QString hammerTeamName;
  QColor hammerColor;
  GameSide throwingSide = GameSide::red;
  QString sideName;
  QColor sideColor;
  QString playerName;
};

// The info bar's box: end and delivery, the hammer line, the throwing side's pill and the
// thrower. Painted from an InfoBarContent, which GameInfoBar fills.
class InfoBarBox : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] const InfoBarContent& content() const { return _content; }
  // Texts from `strings` instead of the active language.
  void setStrings(std::optional<AppStrings> strings);

  // Each line is shared between its left part (end and delivery; the hammer side's name) and its
  // right part (the pill; the thrower): a part takes the room it needs as long as the other
  // leaves it, and the parts are cut only when the line runs out (then at three fifths to two
  // at most). The texts as painted, cut where they had to be:
  struct Shown {
    QString end;
    QString delivery;
    QString hammerTeamName;
    QString sideName;
    QString playerName;
  };
  [[nodiscard]] Shown shown() const;
  // Where the pill lies, in the bar's coordinates.
  [[nodiscard]] QRect pillRect() const;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  explicit InfoBarBox(QWidget* parent);
  [[nodiscard]] const AppStrings& strings() const;
  virtual void refresh() = 0;
  void setContent(InfoBarContent content);
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int innerWidth() const;
  [[nodiscard]] int firstLineLeftWidth() const;
  [[nodiscard]] int secondLineLeftWidth() const;

  InfoBarContent _content;
  std::optional<AppStrings> _strings;
};

class GameInfoBar : public InfoBarBox {
  Q_OBJECT

 public:
  explicit GameInfoBar(GameInfoBarValues values, QWidget* parent = nullptr);
  void setValues(GameInfoBarValues values);
  [[nodiscard]] const GameInfoBarValues& values() const { return _values; }

 protected:
  void refresh() override;

 private:
  GameInfoBarValues _values;
};

}  // namespace brumora
