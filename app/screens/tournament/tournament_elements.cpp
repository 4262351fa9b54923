/*
 * Builds and paints the header card and the empty view of the tournament screens, and works out a
 * game's result for its card. The header's constructor creates the child widgets from its params
 * and keeps pointers to the ones that later calls need; on a resize it measures them to decide
 * whether the statistics button keeps its text. The custom widgets store colour roles or colour
 * functions and resolve them while painting. User actions leave through callbacks, which are
 * tested for being empty before they are called.
 */
#include "screens/tournament/tournament_elements.h"

#include "l10n/app_locale.h"
#include "models/curling_stone_colors.h"
#include "ui/theme_accents.h"
#include "widgets/stats_page.h"
#include "ui/card.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/one_line.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace brumora {

namespace {

// Pixel sizes shared by the widgets below, so that painting code and size hints work from the same
// numbers.
struct Style {
  int cardPadding = 16;
  int cardRadius = 16;
  int gap = 8;
  int badgeDiameter = 44;
  int dot = 12;
  int pillPadX = 8;
  int pillPadY = 3;
  int rowHeight = 32;
  int scoreChipWidth = 36;
  int smallIcon = 16;
  int metricHeight = 48;
  qreal tint = 0.15;
};
constexpr Style kStyle;

QColor role(const QWidget* widget, ColorRole r, qreal opacity = 1.0) { return themeColor(widget, r, opacity); }

QFont weighted(TextStyle style, QFont::Weight weight) {
  QFont font = appFont(style);
  font.setWeight(weight);
  return font;
}

// The pixmap is rendered once, here, and the label is fixed to the same square size, so a layout
// can neither stretch nor squeeze it.
QLabel* iconLabel(const QString& icon, int size, ColorRole color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(materialIcon(icon, color).pixmap(size, size));
  label->setFixedSize(size, size);
  return label;
}

// A small text button of a game card that drops its text (keeping it as the tooltip) when the
// card is too narrow for every label.
class CardActionButton : public QPushButton {
 public:
  CardActionButton(const QString& icon, const QString& text, QWidget* parent,
                   ButtonVariant variant = ButtonVariant::text)
      : QPushButton(materialIcon(icon, variant == ButtonVariant::text ? &ColorRoles::primary
                                                                      : &ColorRoles::onSecondaryContainer),
                    text, parent),
        _label(text) {
    setButtonVariant(this, variant);
    setIconSize({18, 18});
    // Narrower than the kit's text buttons, so that three fit a phone-wide card.
    if (variant == ButtonVariant::text) setStyleSheet(QStringLiteral("QPushButton { padding: 0 6px; }"));
    setCursor(Qt::PointingHandCursor);
  }
  // Measured from the stored label and not from text(), so the answer is the same while the button
  // is compact. A label 50 wide needs 50 + 18 for the icon + 40 = 108.
  [[nodiscard]] int fullWidth() const {
    return fontMetrics().horizontalAdvance(_label) + iconSize().width() + 40;
  }
  void setCompact(bool compact) {
    // The empty text itself records the compact state, so there is no separate flag, and repeated
    // resize events that change nothing stop here.
    if (compact == text().isEmpty()) return;
    setText(compact ? QString() : _label);
    setToolTip(compact ? _label : QString());
  }
  // QPushButton's own minimum makes room for the text, which would keep a layout from getting
  // narrower than the full label. This one asks for the icon and a margin: 18 + 14 = 32.
  [[nodiscard]] QSize minimumSizeHint() const override {
    return {iconSize().width() + 14, QPushButton::minimumSizeHint().height()};
  }

 private:
  QString _label;
};

// A circle holding an emoji or an icon glyph.
class CircleBadge : public QWidget {
 public:
  CircleBadge(QString text, QFont font, int diameter, ColorRole background, ColorRole foreground,
              QWidget* parent)
      : QWidget(parent), _text(std::move(text)), _background(background), _foreground(foreground) {
    // A QPainter opened on a widget starts with that widget's font, so setting it here is what
    // makes paintEvent draw the glyph in the right font and size.
    setFont(font);
    setFixedSize(diameter, diameter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(role(this, _background));
    p.drawEllipse(rect());
    p.setPen(role(this, _foreground));
    p.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
  ColorRole _background;
  ColorRole _foreground;
};

// A tappable line: the tracked team chip of the header.
class TrackedChip : public QWidget {
 public:
  TrackedChip(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // A plain QWidget takes no keyboard focus by default, and without focus keyPressEvent would
    // not be reached.
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(role(this, &ColorRoles::primary, underMouse() ? 0.12 : 0.07));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }
  // The tap fires on release and needs the pointer to be still inside the chip, so dragging away
  // cancels it. Releases over the tracked team's text arrive here too, because a QWidget that does
  // not handle a mouse event passes it to its parent.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
      _onTap();
  }
  // Returning without calling the base class leaves the event accepted. Other keys go to QWidget,
  // which ignores them so that the parent can have them.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && _onTap) {
      _onTap();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  // The background's opacity depends on underMouse(), and a plain QWidget does not repaint by
  // itself when the pointer enters or leaves.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  std::function<void()> _onTap;
};

void paintCard(QWidget* widget, ColorRole outline, qreal outlineWidth, bool hovered) {
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on the path it strokes, so the rectangle is inset by half the outline. With a
  // width of 1 the inset is 0.5 on each side; without it the outer half of the line would be
  // clipped at the widget's edge.
  const QRectF r = QRectF(widget->rect()).adjusted(outlineWidth / 2, outlineWidth / 2,
                                                   -outlineWidth / 2, -outlineWidth / 2);
  p.setBrush(role(widget, hovered ? &ColorRoles::surfaceContainer : &ColorRoles::surfaceContainerLow));
  p.setPen(QPen(role(widget, outline), outlineWidth));
  p.drawRoundedRect(r, kStyle.cardRadius, kStyle.cardRadius);
}

}  // namespace

// The tracked team's line of the header chip: "Tracked team: " and the name in bold, on one line
// where both fit; else the name goes under the words, so that it is cut only where a line of its
// own cannot hold it.
class TrackedTeamText : public QWidget {
 public:
  TrackedTeamText(const QString& prefix, const QString& name, QWidget* parent)
      : QWidget(parent), _prefix(prefix), _name(name) {
    // The text can need one line or two, so the policy and hasHeightForWidth both announce that
    // the height follows from the width. The layouts around it then ask heightForWidth.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  [[nodiscard]] const QString& name() const { return _name; }
  [[nodiscard]] QString shownName() const { return shownName(width()); }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // With a line height of 18 this gives 18 on one line, or 2 * 18 + 2 = 38 on two. It must use the
  // same oneLine test as paintEvent, or the second line would be drawn outside the widget.
  [[nodiscard]] int heightForWidth(int width) const override {
    return oneLine(width) ? lineHeight() : 2 * lineHeight() + kLineGap;
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {prefixWidth() + nameWidth(), lineHeight()};
  }
  // A minimum width of 0 lets the chip become narrower than the text; the name then moves down and
  // is cut if needed.
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, lineHeight()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(prefixFont());
    p.setPen(role(this, &ColorRoles::onSurface));
    const bool single = oneLine(width());
    const QRect first(0, 0, width(), lineHeight());
    // On a shared line the prefix keeps its trailing space, which separates it from the name. On a
    // line of its own the space is trimmed and the words may be cut to the width.
    p.drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
               single ? _prefix : elidedOneLine(QFontMetrics(prefixFont()), _prefix.trimmed(), width()));
    p.setFont(nameFont());
    p.setPen(role(this, &ColorRoles::primary));
    // The name starts where the prefix ends: with a prefix 90 wide, at x = 90 on the first line.
    // On two lines it starts at x = 0, and with a line height of 18 at y = 20.
    const QRect second = single ? first.adjusted(prefixWidth(), 0, 0, 0)
                                : QRect(0, lineHeight() + kLineGap, width(), lineHeight());
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter, shownName(width()));
  }

 private:
  static constexpr int kLineGap = 2;

  [[nodiscard]] static QFont prefixFont() { return appFont(TextStyle::bodyMedium); }
  [[nodiscard]] static QFont nameFont() { return weighted(TextStyle::bodyMedium, QFont::Bold); }
  [[nodiscard]] int prefixWidth() const {
    return int(std::ceil(QFontMetricsF(prefixFont()).horizontalAdvance(_prefix)));
  }
  // The unrounded advance: a name whose fractional width does not fit is cut.
  [[nodiscard]] int nameWidth() const {
    // Rounded up with one more pixel to spare: an advance of 80.2 becomes 81 + 1 = 82.
    return int(std::ceil(QFontMetricsF(nameFont()).horizontalAdvance(_name))) + 1;
  }
  // The regular and the bold font may differ in height, so the taller one sets the line for both.
  [[nodiscard]] int lineHeight() const {
    return std::max(QFontMetrics(prefixFont()).height(), QFontMetrics(nameFont()).height());
  }
  // The single test behind height, painting and the shown name. With a prefix of 90 and a name of
  // 82, a width of 172 still holds one line and 171 breaks it into two.
  [[nodiscard]] bool oneLine(int width) const { return prefixWidth() + nameWidth() <= width; }
  // The room left for the name depends on the arrangement. With the same 90 and 82, a width of 200
  // leaves 110 beside the prefix, while a width of 150 gives the name all 150 on the second line.
  [[nodiscard]] QString shownName(int width) const {
    const int room = oneLine(width) ? width - prefixWidth() : width;
    return elidedOneLine(QFontMetrics(nameFont()), _name, room);
  }

  QString _prefix;
  QString _name;
};

// The conversion to local time comes first because, near midnight, the local day can differ from
// the day of the stored time.
QString tournamentDateText(const DateTime& time) { return time.toLocal().dayMonthYear(); }

// ---- TournamentPill

TournamentPill::TournamentPill(const QString& text, const QFont& font, ColorFn background,
                               ColorFn foreground, QWidget* parent)
    : QWidget(parent), _text(text), _background(std::move(background)),
      _foreground(std::move(foreground)) {
  setFont(font);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is fixed and the size hint follows the text, so the layout must be told to ask
// again. The explicit repaint covers a new text that happens to have the same size.
void TournamentPill::setText(const QString& text) {
  _text = text;
  updateGeometry();
  update();
}

// Uses the widget's own font, the one paintEvent draws with. A text 60 wide and 16 high gives a
// pill of 60 + 16 = 76 by 16 + 6 = 22.
QSize TournamentPill::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(_text) + 2 * kStyle.pillPadX, fm.height() + 2 * kStyle.pillPadY};
}

void TournamentPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Both colour functions are called without a test, so a pill must be built with two non-empty
  // ones; calling an empty std::function throws.
  p.setBrush(_background());
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.setPen(_foreground());
  p.drawText(rect(), Qt::AlignCenter, _text);
}

// ---- TournamentMetricBadge

TournamentMetricBadge::TournamentMetricBadge(const QString& label, const QString& value,
                                             const QString& icon, std::function<QColor()> color,
                                             QWidget* parent)
    : QWidget(parent), _label(label), _value(value), _icon(icon), _color(std::move(color)) {
  // The badge may widen to share the row with its neighbours, while its height stays at the size
  // hint's.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TournamentMetricBadge::sizeHint() const { return {80, kStyle.metricHeight}; }
QSize TournamentMetricBadge::minimumSizeHint() const { return {48, kStyle.metricHeight}; }

void TournamentMetricBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = _color();
  const int icon = kStyle.smallIcon;
  const char32_t glyph = materialGlyph(_icon);
  p.setFont(materialIconFont(icon));
  p.setPen(color);
  // The icon is drawn as a character of the icon font. fromUcs4 takes the whole code point,
  // including one that needs two UTF-16 units.
  p.drawText(QRect(0, 2, icon, icon), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
  const QFont labelFont = appFont(TextStyle::bodySmall);
  p.setFont(labelFont);
  p.setPen(role(this, &ColorRoles::onSurfaceVariant));
  // With an icon of 16 the label starts at x = 20 in a row 20 high, and the value below starts at
  // y = 22, which leaves it 26 of the badge's 48.
  const QRect labelRect(icon + 4, 0, width() - icon - 4, icon + 4);
  p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
             elidedOneLine(QFontMetrics(labelFont), _label, labelRect.width()));
  const QFont valueFont = weighted(TextStyle::titleMedium, QFont::Bold);
  p.setFont(valueFont);
  p.setPen(color);
  p.drawText(QRect(0, icon + 6, width(), height() - icon - 6), Qt::AlignLeft | Qt::AlignTop,
             elidedOneLine(QFontMetrics(valueFont), _value, width()));
}

// ---- TournamentHeroHeader

TournamentHeroHeader::TournamentHeroHeader(TournamentHeroHeaderParams params, QWidget* parent)
    : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kStyle.cardPadding, kStyle.cardPadding, kStyle.cardPadding,
                             kStyle.cardPadding);
  column->setSpacing(10);

  auto* top = new QHBoxLayout();
  top->setSpacing(12);
  QFont emoji = appFont(TextStyle::titleLarge);
  top->addWidget(new CircleBadge(QStringLiteral("🏆"), emoji, kStyle.badgeDiameter,
                                 &ColorRoles::primaryContainer, &ColorRoles::onPrimaryContainer,
                                 this));
  auto* name = new ElidedLabel(params.tournament.name, weighted(TextStyle::titleLarge, QFont::Bold),
                               &ColorRoles::onSurface, this);
  name->setObjectName(QStringLiteral("tournamentName"));
  top->addWidget(name, 1);
  // The name beside it has the stretch, so the pill keeps its own width. Its colour lambdas
  // capture the header, which is the pill's parent and deletes it along with itself.
  top->addWidget(new TournamentPill(params.badge,
                                    appFont(TextStyle::labelMedium),
                                    [this] { return role(this, &ColorRoles::secondaryContainer); },
                                    [this] { return role(this, &ColorRoles::onSecondaryContainer); }, this));
  column->addLayout(top);

  auto* facts = new QHBoxLayout();
  facts->setSpacing(4);
  // _facts serves two ends: while it is empty no gap is added, so spacing appears only between
  // facts, and factsText later joins the same entries.
  const auto addFact = [&](const QString& icon, const QString& text) {
    if (!_facts.isEmpty()) facts->addSpacing(12);
    facts->addWidget(iconLabel(icon, kStyle.smallIcon, &ColorRoles::onSurfaceVariant, this));
    auto* label = new ElidedLabel(text, appFont(TextStyle::bodyMedium), &ColorRoles::onSurfaceVariant,
                                  this);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    facts->addWidget(label);
    _facts << text;
  };
  if (params.tournament.location && !params.tournament.location->trimmed().isEmpty()) {
    addFact(QStringLiteral("place"), *params.tournament.location);
  }
  addFact(QStringLiteral("calendar_today"), tournamentDateText(params.tournament.createdAt));
  facts->addStretch(1);
  column->addLayout(facts);

  auto* chip = new TrackedChip(params.onChangeTrackedTeam, this);
  chip->setObjectName(QStringLiteral("trackedTeamChip"));
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(10, 6, 10, 6);
  chipRow->setSpacing(6);
  chipRow->addWidget(iconLabel(QStringLiteral("shield"), kStyle.smallIcon, &ColorRoles::primary, chip));
  // A name made only of spaces counts as not set. The placeholder then takes its place, and
  // trackedText returns that placeholder as well.
  const bool tracked =
      params.tournament.trackedTeamName && !params.tournament.trackedTeamName->trimmed().isEmpty();
  _trackedValue = new TrackedTeamText(s.trackedTeam() + QStringLiteral(": "),
                                      tracked ? *params.tournament.trackedTeamName : s.trackedTeamNotSet(),
                                      chip);
  _trackedValue->setObjectName(QStringLiteral("trackedTeamText"));
  chipRow->addWidget(_trackedValue, 1);
  chipRow->addWidget(iconLabel(QStringLiteral("edit"), 14, &ColorRoles::onSurfaceVariant, chip));
  _trackedChip = chip;
  column->addWidget(chip);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("divider"));
  column->addWidget(divider);

  auto* metrics = new QHBoxLayout();
  metrics->setSpacing(12);
  // Each badge also goes into _metrics, whose size resizeEvent uses to work out the width the row
  // needs.
  const auto addMetric = [&](const QString& label, const QString& value, const QString& icon,
                             std::function<QColor()> color) {
    auto* badge = new TournamentMetricBadge(label, value, icon, std::move(color), this);
    _metrics << badge;
    metrics->addWidget(badge, 1);
  };
  addMetric(s.games(), QString::number(params.gamesCount), QStringLiteral("sports_score"),
            [this] { return role(this, &ColorRoles::primary); });
  // The record needs both numbers. 3 wins and 4 losses show "3-4" in the loss colour, and a level
  // 4-4 takes the win colour. The colour is chosen once and captured by value, unlike those of the
  // other metrics, which are looked up when painting.
  if (params.wins && params.losses) {
    const QColor color = *params.wins < *params.losses ? accentColors().loss : accentColors().win;
    addMetric(s.record(), QStringLiteral("%1-%2").arg(*params.wins).arg(*params.losses),
              QStringLiteral("emoji_events"), [color] { return color; });
  }
  // A missing average leaves the badge out, while an average of zero is still shown, as "0%".
  if (params.avgPercent) {
    addMetric(s.shotAccuracy(), QString::number(*params.avgPercent) + QLatin1Char('%'),
              QStringLiteral("gps_fixed"), [this] { return role(this, &ColorRoles::secondary); });
  }
  // Stored as a plain QPushButton pointer, but resizeEvent casts it back to CardActionButton, so
  // it must stay an object of that class.
  _stats = new CardActionButton(QStringLiteral("bar_chart"), s.stats(), this, ButtonVariant::tonal);
  _stats->setObjectName(QStringLiteral("teamStatsButton"));
  connect(_stats, &QPushButton::clicked, this, [cb = params.onOpenStats] {
    if (cb) cb();
  });
  metrics->addWidget(_stats, 0, Qt::AlignVCenter);
  column->addLayout(metrics);
}

QString TournamentHeroHeader::trackedText() const { return _trackedValue->name(); }

QString TournamentHeroHeader::trackedShownText() const { return _trackedValue->shownName(); }

QString TournamentHeroHeader::factsText() const { return _facts.join(QStringLiteral(" · ")); }

void TournamentHeroHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  auto* stats = static_cast<CardActionButton*>(_stats);
  // With three metrics and a button 108 wide the row needs 32 + 252 + 108 = 392, so the button
  // drops its text at 391. The sum does not depend on the button's current state, so the button
  // cannot flip back and forth at one width.
  const int needed = 2 * kStyle.cardPadding + static_cast<int>(_metrics.size()) * 84 + stats->fullWidth();
  stats->setCompact(width() < needed);
}

void TournamentHeroHeader::paintEvent(QPaintEvent*) {
  paintCard(this, &ColorRoles::outlineVariant, 1, false);
}

// ---- results

TournamentGameResult tournamentGameResult(const TournamentGameCardParams& params) {
  TournamentGameResult result;
  const Game& game = params.game;
  // A game that is not completed, lacks a score or ended level stays undecided, with no winner and
  // no outcome for the tracked team.
  result.decided = game.status == GameStatus::completed && params.redScore && params.yellowScore &&
                   *params.redScore != *params.yellowScore;
  // Testing decided first guarantees that both scores are present before they are dereferenced.
  result.redWon = result.decided && *params.yellowScore < *params.redScore;
  result.yellowWon = result.decided && *params.redScore < *params.yellowScore;
  if (!params.trackedTeamName || !result.decided) return result;
  // Names must match exactly. With red 5, yellow 7 and the yellow team tracked, yellowWon is true
  // and the outcome is a win; a tracked team that did not play leaves it at none.
  if (game.redTeamName == *params.trackedTeamName) {
    result.tracked = result.redWon ? TrackedOutcome::win : TrackedOutcome::loss;
  } else if (game.yellowTeamName == *params.trackedTeamName) {
    result.tracked = result.yellowWon ? TrackedOutcome::win : TrackedOutcome::loss;
  }
  return result;
}

// ---- TournamentEmptyView

TournamentEmptyView::TournamentEmptyView(std::function<void()> onCreate, QWidget* parent)
    : QWidget(parent) {
  const AppStrings& s = AppLocale::s();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 32, 24, 32);
  column->setSpacing(12);
  const char32_t trophy = materialGlyph(QStringLiteral("emoji_events"));
  // The circle badge is reused with a glyph of the icon font, 36 in a circle of 72, where the
  // header gives it an emoji in a text font.
  column->addWidget(new CircleBadge(QString::fromUcs4(&trophy, 1),
                                    materialIconFont(36, IconStyle::outlined), 72,
                                    &ColorRoles::primaryContainer, &ColorRoles::onPrimaryContainer,
                                    this),
                    0, Qt::AlignHCenter);
  auto* title = new QLabel(s.noGamesYet(), this);
  title->setFont(weighted(TextStyle::titleMedium, QFont::Bold));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* line = new QLabel(s.createFirstGameInTournament(), this);
  line->setObjectName(QStringLiteral("mutedText"));
  line->setWordWrap(true);
  line->setAlignment(Qt::AlignCenter);
  line->setFont(appFont(TextStyle::bodyMedium));
  column->addWidget(line);
  _create = new QPushButton(materialIcon(QStringLiteral("add"), &ColorRoles::onPrimary),
                            s.createGameInTournament(), this);
  _create->setCursor(Qt::PointingHandCursor);
  // The callback moves into the connection and lives as long as it does; an empty one makes the
  // click do nothing.
  connect(_create, &QPushButton::clicked, this, [cb = std::move(onCreate)] {
    if (cb) cb();
  });
  column->addWidget(_create, 0, Qt::AlignHCenter);
}

}  // namespace brumora
