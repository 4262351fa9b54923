/*
 * Builds the live screen's top bar from one set of values and repaints it in place when they
 * change. Values, pinned texts, a language change and a theme change all end in refresh(), which
 * pushes the current state into the score widget and the buttons. Clicks go the other way: each
 * looks up its callback in the stored values at that moment. The score is painted by hand in
 * TopBarScore, whose size hint and paint code have to agree on the same row of gaps.
 */
#include "screens/game/widgets/compact_top_bar.h"

#include "l10n/app_locale.h"
#include "board/core/game_bar_texts.h"
#include "screens/game/widgets/game_bar_button.h"
#include "tutorial/tutorial_entry_points.h"
#include "tutorial/tutorial_help_button.h"
#include "tutorial/tutorial_target.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace brumora {

namespace {

// Pixel sizes of the bar. The height of 44 less the margins of 4 above and below leaves exactly
// the 36 of buttonSide.
struct TopBarStyle {
  int height = 44;
  QMargins margins{4, 4, 4, 4};
  int scoreLead = 6;  // clear of the back button's focus ring (5 px beyond its edge)
  int dot = 8;
  int dotGap = 6;
  int endGap = 8;
  int buttonSide = 36;
  int iconSize = 20;
  int helpLesson = 4;
};
constexpr TopBarStyle kTopBarStyle;

const QString kSeparator = QStringLiteral(" – ");

}  // namespace

// The running score and the end in play: ● 3 – 2 ● E3.
class TopBarScore : public QWidget {
 public:
  explicit TopBarScore(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kTopBarStyle.buttonSide);
  }

  // The width depends on the texts, so the layout is told through updateGeometry() as well as the
  // widget being repainted; without it, going from 9 to 10 could cut off the end text.
  void set(int red, int yellow, QColor redColor, QColor yellowColor, QString endText) {
    _red = QString::number(red);
    _yellow = QString::number(yellow);
    _redColor = redColor;
    _yellowColor = yellowColor;
    _endText = std::move(endText);
    updateGeometry();
    update();
  }

  [[nodiscard]] QString scoreText() const { return _red + kSeparator + _yellow; }
  [[nodiscard]] QString endText() const { return _endText; }

  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics score(scoreFont());
    const QFontMetrics end(endFont());
    // Adds up the same pieces in the order paintEvent draws them, so a gap changed in one place
    // must change in the other. The fixed parts come to 6 + 8 + 6 + 6 + 8 + 8 = 42 pixels, to
    // which the two text widths are added.
    const int w = kTopBarStyle.scoreLead + kTopBarStyle.dot + kTopBarStyle.dotGap +
                  score.horizontalAdvance(scoreText()) + kTopBarStyle.dotGap + kTopBarStyle.dot +
                  kTopBarStyle.endGap + end.horizontalAdvance(_endText);
    return {w, kTopBarStyle.buttonSide};
  }
  // Equal to the size hint, so that the layout does not squeeze the score below the width of its
  // text.
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    // The pen position: both lambdas below draw at x and move it past what they drew, so the order
    // of the calls is the layout. The first dot spans 6 to 14 and the red score starts at 20.
    qreal x = kTopBarStyle.scoreLead;
    const auto dot = [&](const QColor& color) {
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      // Centred on the middle line: at a height of 36, cy is 18 and the dot runs from 14 to 22.
      p.drawEllipse(QRectF(x, cy - kTopBarStyle.dot / 2.0, kTopBarStyle.dot, kTopBarStyle.dot));
      x += kTopBarStyle.dot;
    };
    const auto text = [&](const QString& t, const QFont& font, const QColor& color) {
      p.setFont(font);
      p.setPen(color);
      // Measured with the painter's font, which is why the font is set first.
      const int w = p.fontMetrics().horizontalAdvance(t);
      p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, t);
      x += w;
    };
    // Colours are read from the theme at each paint, so a repaint is enough to pick up a new
    // theme.
    const QColor onSurface = themeColor(this, &ColorRoles::onSurface);
    dot(_redColor);
    x += kTopBarStyle.dotGap;
    text(_red, scoreFont(), onSurface);
    text(kSeparator, scoreFont(), themeColor(this, &ColorRoles::onSurfaceVariant));
    text(_yellow, scoreFont(), onSurface);
    x += kTopBarStyle.dotGap;
    dot(_yellowColor);
    x += kTopBarStyle.endGap;
    text(_endText, endFont(), themeColor(this, &ColorRoles::primary));
  }

 private:
  static QFont scoreFont() {
    QFont f = appFont(TextStyle::titleMedium);
    f.setWeight(QFont::Bold);
    return f;
  }
  static QFont endFont() { return appFont(TextStyle::labelLarge); }

  QString _red, _yellow, _endText;
  QColor _redColor, _yellowColor;
};

CompactTopBar::CompactTopBar(CompactTopBarValues values, QWidget* parent)
    : QWidget(parent), _values(std::move(values)) {
  setFixedHeight(kTopBarStyle.height);
  const GameBarButtonStyle buttonStyle{.side = kTopBarStyle.buttonSide, .iconSize = kTopBarStyle.iconSize};
  _back = new GameBarButton(QStringLiteral("arrow_back"), buttonStyle, this);
  _score = new TopBarScore(this);
  _substitution = new GameBarButton(QStringLiteral("group"), buttonStyle, this);
  _help = new TutorialHelpButton(kTopBarStyle.helpLesson, &ColorRoles::onSurfaceVariant, this);
  _scoreboard = new GameBarButton(QStringLiteral("scoreboard"), buttonStyle, this);
  _stats = new GameBarButton(QStringLiteral("bar_chart"), buttonStyle, this);
  _review = new GameBarButton(QStringLiteral("replay"), buttonStyle, this);
  // A radius of 18 is half the fixed side of 36, which makes the background a circle.
  _help->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; border-radius: 18px; }"));
  _help->setFixedSize(kTopBarStyle.buttonSide, kTopBarStyle.buttonSide);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kTopBarStyle.margins);
  row->setSpacing(0);
  row->addWidget(_back);
  row->addWidget(_score);
  // Takes the free width, keeping the score by the back button and the other buttons at the right
  // edge.
  row->addStretch(1);
  for (QWidget* w : std::initializer_list<QWidget*>{_substitution, _help, _scoreboard, _stats, _review})
    row->addWidget(w);

  // Takes a pointer to the callback's member rather than the callback itself. The click then reads
  // _values afresh, so setValues() can swap actions without reconnecting, and an empty action
  // makes the click do nothing.
  const auto wire = [this](GameBarButton* button, std::function<void()> CompactTopBarValues::*action) {
    connect(button, &QAbstractButton::clicked, this, [this, action] {
      if (const auto& call = _values.*action) call();
    });
  };
  wire(_back, &CompactTopBarValues::onBack);
  wire(_substitution, &CompactTopBarValues::onSubstitution);
  wire(_scoreboard, &CompactTopBarValues::onScoreboard);
  wire(_stats, &CompactTopBarValues::onStats);
  wire(_review, &CompactTopBarValues::onReview);

  TutorialTarget::mark(_substitution, TutorialAnchor::substitutionButton);
  TutorialTarget::mark(_scoreboard, TutorialAnchor::scoreboardButton);
  // This only connects the signals, so the first fill is the refresh() below. Both come after all
  // the buttons exist, since refresh() uses them without null checks.
  followLanguageAndTheme(this, [this] { refresh(); });
  refresh();
}

void CompactTopBar::setValues(CompactTopBarValues values) {
  _values = std::move(values);
  refresh();
}

// Passing an empty optional returns the bar to the active language.
void CompactTopBar::setStrings(std::optional<AppStrings> strings) {
  _strings = std::move(strings);
  refresh();
}

QString CompactTopBar::scoreText() const { return _score->scoreText(); }
QString CompactTopBar::endText() const { return _score->endText(); }

void CompactTopBar::refresh() {
  const AppStrings& s = barStrings(_strings);
  _score->set(_values.redScore, _values.yellowScore, _values.redColor, _values.yellowColor,
              topBarEndText(s.endLabel(), _values.currentEnd));
  // A hidden button takes no room in the row, so the others close up. Setting the callback later
  // through setValues() brings it back.
  _substitution->setVisible(static_cast<bool>(_values.onSubstitution));
  const bool pending = _values.substitutionPending;
  // A pending substitution shows twice, in the icon's colour and as a badge, and both are undone
  // once the flag is cleared.
  _substitution->setIconRole(pending ? &ColorRoles::tertiary : &ColorRoles::onSurfaceVariant);
  // The explicit optional gives both branches of the conditional a common type.
  _substitution->setBadge(pending ? std::optional<ColorRole>(&ColorRoles::tertiary) : std::nullopt);
  _back->setToolTip(s.back());
  _substitution->setToolTip(s.playerSubstitution());
  _scoreboard->setToolTip(s.scoreboard());
  _stats->setToolTip(s.statistics());
  _review->setToolTip(s.reviewTitle());
  // Lessons are given in the Russian interface only.
  _help->setTutorialAvailable(tutorialAvailable(), s.tutorialHelpTooltip());
}

}  // namespace brumora
