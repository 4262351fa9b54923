#pragma once
// The games of the tournament page as one painted list: the texts each card draws, worked out
// once per change of its game, and the painter that draws the cards in view.
#include "screens/tournament/tournament_elements.h"
#include "widgets/painted_row_list.h"
#include "widgets/record_list_model.h"

#include <QRgb>
#include <QString>

#include <cstdint>
#include <optional>

namespace brumora {

class AppStrings;

enum class TournamentStatusLook { win, loss, completed, ongoing };

// The buttons of a game's card.
enum class TournamentGameAction { replay, stats, summary, remove };

struct TournamentSideRow {
  QString name;
  QRgb color = 0;
  // "—" without a score.
  QString score;
  bool hasScore = false;
  bool isWinner = false;
  bool isTracked = false;
  bool hasHammer = false;
  bool operator==(const TournamentSideRow&) const = default;
};

// The drawn texts of one game card.
struct TournamentGameRow {
  QString number;  // "#3"
  QString info;    // ends and date
  QString status;
  TournamentStatusLook look = TournamentStatusLook::ongoing;
  TournamentSideRow red;
  TournamentSideRow yellow;
  bool hasSummary = false;
  bool operator==(const TournamentGameRow&) const = default;
};

[[nodiscard]] TournamentGameRow tournamentGameRow(const TournamentGameCardParams& card, const AppStrings& s);

// The tournament's games as their cards show them, by game id.
using TournamentGameModel = RecordListModel<TournamentGameCardParams, TournamentGameRow>;
[[nodiscard]] QString tournamentGameKey(const TournamentGameCardParams& card);

// The game cards: header line with number, ends and date and the status chip; both sides with
// their points; the actions Replay, Stats, for completed games Summary, and Delete.
class TournamentGamePainter : public RowPainter {
 public:
  static constexpr int kRowHeight = 164;
  static constexpr int kRowGap = 12;
  static constexpr qreal kRadius = 16;

  RowsOf<TournamentGameRow> rows;
  QString replayLabel;
  QString statsLabel;
  QString summaryLabel;
  QString deleteTooltip;

  void paintRow(QPainter& painter, int row, const QRect& rect, const RowPaintState& state) const override;
  // In the order they stand (and the keyboard moves through them).
  [[nodiscard]] QList<RowButton> buttons(int row, const QRect& rect) const override;
  // What each of the row's buttons does, in the same order.
  [[nodiscard]] QList<TournamentGameAction> actions(int row) const;
  // Whether the action buttons show only their icons at this card width.
  [[nodiscard]] bool compactActions(int row, int width) const;
};

}  // namespace brumora
