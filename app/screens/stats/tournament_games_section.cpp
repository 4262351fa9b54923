/*
 * Shows a tracked team's games as tiles that open to each game's statistics. The section turns
 * games, scores and shots into entries and gives each entry a tile; the tile lays out its header
 * at once and its body only on the first opening. A click or key on the header runs a callback
 * into the tile, which flips one flag that the body's visibility and the chevron follow. The spans
 * of shots and teams are handed down without copying the elements, so the data behind them must
 * stay alive and unmoved while tiles can still be opened.
 */
#include "screens/stats/tournament_games_section.h"

#include "l10n/app_locale.h"
#include "widgets/stats_page.h"
#include "screens/stats/stats_screen.h"
#include "screens/stats/stats_table.h"
#include "screens/stats/stats_widgets.h"
#include "stats/stats_labels.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace brumora {

namespace {

// Lengths are in pixels and the two opacities are fractions of 1, so a hovered header is tinted at
// 6 percent and a pressed one at 10.
struct SectionStyle {
  int tileGap = 8;
  int tileRadius = 12;
  int headerPadH = 16;
  int headerPadV = 12;
  int headerGap = 12;
  int textGap = 2;
  int bodyPad = 12;
  int chevron = 24;
  qreal hoverOpacity = 0.06;
  qreal pressOpacity = 0.10;
  qreal focusWidth = 2;
};
constexpr SectionStyle kSectionStyle;

QFont tileTitleFont() {
  QFont font = appFont(TextStyle::titleSmall);
  font.setWeight(QFont::Bold);
  return font;
}

// The row that opens and closes a tile: hover and press tints, a focus ring for the keyboard.
class TileHeader : public QWidget {
 public:
  explicit TileHeader(std::function<void()> toggle) : _toggle(std::move(toggle)) {
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the header but a click does not focus it, so using the mouse does not bring up
    // the focus ring.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // At rest nothing is painted and the card's surface shows through.
    if (!_hovered && !_pressed && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free on each side for the card's outline, and the corner radius shrinks
    // with it from 12 to 11 so the curves stay parallel.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (_pressed || _hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(themeColor(this, &ColorRoles::onSurface,
                                 _pressed ? kSectionStyle.pressOpacity : kSectionStyle.hoverOpacity));
      p.drawRoundedRect(box, kSectionStyle.tileRadius - 1, kSectionStyle.tileRadius - 1);
    }
    if (hasFocus() && !_pressed) {
      p.setPen(QPen(themeColor(this, &ColorRoles::primary), kSectionStyle.focusWidth));
      p.setBrush(Qt::NoBrush);
      // The ring's path runs 2 pixels inside the widget. With a 2 pixel pen it covers the band
      // from 1 to 3 pixels, so it stays within the tinted box.
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kSectionStyle.tileRadius - 2,
                        kSectionStyle.tileRadius - 2);
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base class ignores the event, which lets other buttons reach the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _pressed = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release counts only while _pressed is set, and leaveEvent() clears that flag too.
    if (event->button() != Qt::LeftButton || !_pressed) return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    update();
    // Letting go outside the header cancels the click. The pressed state is already cleared by
    // then, so the tint goes in either case.
    if (rect().contains(event->position().toPoint())) _toggle();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Key_Return is the main key and Key_Enter the one on the number pad. Keys not handled here go
    // to the base class so that parents can still use them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
      _toggle();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void enterEvent(QEnterEvent*) override {
    _hovered = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    _hovered = false;
    _pressed = false;
    update();
  }

 private:
  std::function<void()> _toggle;
  bool _hovered = false;
  bool _pressed = false;
};

// Points down while the tile is closed and up while it is open.
class Chevron : public QWidget {
 public:
  // Keeps a reference to the flag and not a copy, so the painted glyph follows the tile's state.
  // Nothing tells the chevron about a change: whoever flips the flag must call update() on it.
  explicit Chevron(const bool& expanded) : _expanded(expanded) {
    setFixedSize(kSectionStyle.chevron, kSectionStyle.chevron);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(materialIconFont(kSectionStyle.chevron));
    p.setPen(themeColor(this, &ColorRoles::onSurfaceVariant));
    const char32_t glyph =
        materialGlyph(_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    // The glyph is a single code point without a terminator, so its length of 1 has to be given.
    p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  }

 private:
  const bool& _expanded;
};

}  // namespace

// The figures are computed in the initializer list because the body below is built from them. They
// stay in a member for as long as this widget lives.
TournamentGameBody::TournamentGameBody(const TournamentGameEntry& entry,
                                       std::span<const ShotRecord> tournamentShots,
                                       std::span<const Team> teams, QWidget* parent)
    : QWidget(parent), _figures(tournamentGameBodyFigures(entry, tournamentShots, teams)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  const Game& game = entry.game;
  _body = new GameStatsBody(_figures->body,
                            {.redTeamName = game.redTeamName,
                             .yellowTeamName = game.yellowTeamName,
                             .redColor = QColor::fromRgba(_figures->colors.red),
                             .yellowColor = QColor::fromRgba(_figures->colors.yellow),
                             .yellowFirst = _figures->yellowFirst});
  column->addWidget(_body);
}

TournamentGameTile::TournamentGameTile(TournamentGameEntry entry,
                                       std::span<const ShotRecord> tournamentShots,
                                       std::span<const Team> teams, QWidget* parent)
    : QWidget(parent), _entry(std::move(entry)), _tournamentShots(tournamentShots), _teams(teams) {
  setObjectName(QStringLiteral("tournament-game-") + _entry.game.id);
  // The fixed vertical policy holds the tile at its natural height, so spare room in the section
  // does not stretch it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* surface = new Surface({.color = &ColorRoles::surfaceContainerLow,
                               .radius = qreal(kSectionStyle.tileRadius),
                               .outline = &ColorRoles::outlineVariant},
                              this);
  outer->addWidget(surface);
  _column = new QVBoxLayout(surface);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);

  // Created without a parent; adding it to _column at the end makes it a child of the surface. The
  // callback may capture the tile because the header is destroyed along with it.
  _header = new TileHeader([this] { toggle(); });
  auto* row = new QHBoxLayout(_header);
  row->setContentsMargins(kSectionStyle.headerPadH, kSectionStyle.headerPadV, kSectionStyle.headerPadH / 2,
                          kSectionStyle.headerPadV);
  row->setSpacing(kSectionStyle.headerGap);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kSectionStyle.textGap);
  _title = new ElidedLabel(title(), tileTitleFont(), &ColorRoles::onSurface);
  texts->addWidget(_title);
  // Without both scores no label is made and _subtitle stays null. The test is for presence, so a
  // score of 0 still counts.
  if (_entry.teamScore && _entry.opponentScore) {
    _subtitle = new ElidedLabel(subtitle(), appFont(TextStyle::bodySmall),
                                &ColorRoles::onSurfaceVariant);
    texts->addWidget(_subtitle);
  }
  // The stretch gives the texts all spare width, which keeps the pill and the chevron at the right
  // edge.
  row->addLayout(texts, 1);
  _pill = new PercentPill(_entry.avgPercent, formatPercent(_entry.avgPercent));
  row->addWidget(_pill, 0, Qt::AlignVCenter);
  _chevron = new Chevron(_expanded);
  row->addWidget(_chevron, 0, Qt::AlignVCenter);
  _column->addWidget(_header);
}

// Index 3 against a team called Reds gives "3. vs Reds".
QString TournamentGameTile::title() const {
  return QString::number(_entry.index) + QStringLiteral(". vs ") + _entry.opponentName();
}

QString TournamentGameTile::subtitle() const {
  if (!_entry.teamScore || !_entry.opponentScore) return {};
  return QString::number(*_entry.teamScore) + QLatin1Char(':') +
         QString::number(*_entry.opponentScore);
}

// Asking for the state the tile already has does nothing.
void TournamentGameTile::setExpanded(bool expanded) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  // First opening: this is where the stored spans are read, possibly long after construction.
  if (_expanded && _body == nullptr) {
    _body = new TournamentGameBody(_entry, _tournamentShots, _teams);
    _body->setContentsMargins(kSectionStyle.bodyPad, 0, kSectionStyle.bodyPad, kSectionStyle.bodyPad);
    _column->addWidget(_body);
  }
  // Closing hides the body and keeps it, so opening again reuses the same widget. A hidden widget
  // takes no room in the layout.
  if (_body != nullptr) _body->setVisible(_expanded);
  _chevron->update();
}

TournamentGamesSection::TournamentGamesSection(
    std::span<const Game> games, std::span<const ShotRecord> tournamentShots,
    std::span<const Team> teams, const QString& trackedTeamName,
    const std::map<QString, GameScoreTotals>& gameScoresById, QWidget* parent)
    : QWidget(parent) {
  std::vector<TournamentGameEntry> entries =
      buildTournamentGameEntries(games, gameScoresById, tournamentShots, trackedTeamName);
  // Leaves before any layout or tile exists, so tiles() is empty as well.
  if (entries.empty()) {
    setFixedSize(0, 0);
    hide();  // takes no place, not even the spacing around it
    return;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSectionStyle.tileGap);
  column->addWidget(new StatsSectionTitle(AppLocale::s().tournamentGamesSection()));
  // Each entry is moved into its tile, so the local list must not be read after this loop. _tiles
  // and the layout get the tiles in the same order.
  for (TournamentGameEntry& entry : entries) {
    auto* tile = new TournamentGameTile(std::move(entry), tournamentShots, teams);
    _tiles.append(tile);
    column->addWidget(tile);
  }
}

}  // namespace brumora
