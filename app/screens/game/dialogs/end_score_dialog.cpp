/*
 * Lets the coach pick who scored in an end and for how many points, and hands the answer back as
 * an EndScore. showEditScoreDialog builds the body, wraps it in a dialog route and suspends until
 * the navigator delivers a value; Save reads the body at the moment it is pressed. In the body,
 * the radio group and the drop-down both write to _choice and record a change in _touched. That
 * flag later decides whether the stored score is returned or a new one is built from the choice.
 */
#include "screens/game/dialogs/end_score_dialog.h"

#include "l10n/app_locale.h"
#include "screens/game/dialogs/game_dialog_parts.h"
#include "tutorial/tutorial_target.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct EndScoreStyle {
  int choiceHeight = 44;
  int choiceSpacing = 12;
  int dotDiameter = 12;
  int pointsGap = 12;
  int pointsSpacing = 16;
  int pointsBoxWidth = 96;
};
constexpr EndScoreStyle kEndScoreStyle;

// One radio choice: the button, an optional colour dot and a name cut to the width. A press
// anywhere on the row chooses it.
class ChoiceRow : public QWidget {
 public:
  ChoiceRow(QRadioButton* radio, const std::optional<QColor>& dot, const QString& text) : _radio(radio) {
    setFixedHeight(kEndScoreStyle.choiceHeight);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kEndScoreStyle.choiceSpacing);
    row->addWidget(radio);
    if (dot) row->addWidget(new DialogColorDot(*dot, kEndScoreStyle.dotDiameter));
    auto* label = new DialogElidedLabel(text);
    label->setFont(appFont(TextStyle::bodyLarge));
    // The radio's object name must be set before its row is built, as this name derives from it:
    // "sideRed" gives "sideRedName".
    label->setObjectName(radio->objectName() + QStringLiteral("Name"));
    row->addWidget(label, 1);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Uses click() rather than setChecked(), because QButtonGroup::idClicked, which drives
    // setSide, is emitted for clicks and not for programmatic checks. Letting go outside the row
    // leaves the choice alone.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
      _radio->click();
  }

 private:
  QRadioButton* _radio;
};

}  // namespace

EndScoreDialogBody::EndScoreDialogBody(const EndScoreDialogOptions& options,
                                       const AppStrings& strings, QWidget* parent)
    : QWidget(parent), _choice(endScoreStartChoice(options.storedScore)),
      _stored(options.storedScore),
      _sides(new QButtonGroup(this)), _pointsRow(new QWidget()), _pointsBox(new DropDownBox()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  struct Entry {
    EndScoreSide side;
    const char* name;
    std::optional<QColor> dot;
    QString text;
  };
  const Entry entries[] = {
      {EndScoreSide::red, "sideRed", options.redColor, options.redName},
      {EndScoreSide::yellow, "sideYellow", options.yellowColor, options.yellowName},
      {EndScoreSide::blank, "sideBlank", std::nullopt, strings.blankEnd()},
  };
  for (const Entry& e : entries) {
    auto* radio = new QRadioButton();
    radio->setObjectName(QLatin1String(e.name));
    radio->setChecked(e.side == _choice.side);
    // The enum value doubles as the button id, so idClicked and sideButton() can convert between
    // side and button with a cast.
    _sides->addButton(radio, static_cast<int>(e.side));
    column->addWidget(new ChoiceRow(radio, e.dot, e.text));
  }
  connect(_sides, &QButtonGroup::idClicked, this,
          [this](int id) { setSide(static_cast<EndScoreSide>(id)); });

  auto* pointsLayout = new QHBoxLayout(_pointsRow);
  // The gap is a margin of the points row itself, so hiding the row for a blank end removes the
  // gap with it.
  pointsLayout->setContentsMargins(0, kEndScoreStyle.pointsGap, 0, 0);
  pointsLayout->setSpacing(kEndScoreStyle.pointsSpacing);
  QLabel* pointsLabel = makeTextLabel(strings.points(), TextStyle::bodyLarge);
  pointsLabel->setBuddy(_pointsBox);
  pointsLayout->addWidget(pointsLabel);
  for (std::int64_t p = kMinEndPoints; p <= kMaxEndPoints; ++p)
    _pointsBox->addItem(QString::number(p), QVariant::fromValue(p));
  // A stored value beyond those offered is shown as it stands.
  if (_choice.points > kMaxEndPoints) {
    _pointsBox->addItem(QString::number(_choice.points), QVariant::fromValue(_choice.points));
  }
  _pointsBox->setObjectName(QStringLiteral("pointsBox"));
  _pointsBox->setMinimumWidth(kEndScoreStyle.pointsBoxWidth);
  // The start value is selected before the signal is connected; the other way round, merely
  // opening the dialog could count as a change.
  _pointsBox->setCurrentIndex(_pointsBox->findData(QVariant::fromValue(_choice.points)));
  connect(_pointsBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt reports -1 when nothing is selected; there is no item to read then, so the points keep
    // their last value.
    if (index < 0) return;
    _choice.points = _pointsBox->itemData(index).toLongLong();
    // The flag is not taken back: going from 2 to 3 and back to 2 still makes result() build from
    // the choice.
    _touched = true;
  });
  pointsLayout->addWidget(_pointsBox);
  pointsLayout->addStretch(1);
  column->addWidget(_pointsRow);
  // Visibility is set after the row has joined the column, since showing a widget without a parent
  // would open it as a window.
  _pointsRow->setVisible(_choice.side != EndScoreSide::blank);
}

QRadioButton* EndScoreDialogBody::sideButton(EndScoreSide side) const {
  return qobject_cast<QRadioButton*>(_sides->button(static_cast<int>(side)));
}

EndScore EndScoreDialogBody::result(const QString& gameId, std::int64_t endNumber) const {
  // Copying the stored score keeps all its other fields, while the game and end always come from
  // the caller. Without a stored score, even an untouched dialog goes through the choice.
  if (_stored && !_touched) {
    EndScore kept = *_stored;
    kept.gameId = gameId;
    kept.endNumber = endNumber;
    return kept;
  }
  return endScoreFromChoice(_choice, gameId, endNumber);
}

void EndScoreDialogBody::setSide(EndScoreSide side) {
  // A click on the side already chosen also arrives here, so the comparison keeps it from counting
  // as a change.
  if (side != _choice.side) _touched = true;
  _choice.side = side;
  // The points stay as they were: switching to a blank end and back shows them again.
  _pointsRow->setVisible(side != EndScoreSide::blank);
}

QCoro::Task<std::optional<EndScore>> showEditScoreDialog(AppNavigator& navigator,
                                                         EndScoreDialogOptions options) {
  const AppStrings strings = AppLocale::s();
  auto* body = new EndScoreDialogBody(options, strings);
  auto* content = new DialogContent(
      strings.endScore() + QLatin1Char(' ') + QString::number(options.endNumber), body);
  TutorialTarget::mark(content, TutorialAnchor::endScoreDialog, {.highlightCard = true});
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = true, .name = QStringLiteral("endScoreDialog")});
  // Taken before std::move empties the unique_ptr, because the actions close the route while the
  // navigator holds it.
  DialogRoute* r = route.get();
  content->addAction(strings.cancel(), ButtonVariant::text, [r] { r->close(); });
  QPushButton* save = content->addAction(strings.save(), ButtonVariant::filled, [r, body, options] {
    // The result is worked out as the argument, so the body is read before close() starts. The
    // options are captured by copy for the same later moment.
    r->close(body->result(options.gameId, options.endNumber));
  });
  save->setDefault(true);
  co_return co_await navigator.push<EndScore>(std::move(route));
}

}  // namespace brumora
