#include "screens/teams/dm_team_dialog.h"

#include "l10n/app_locale.h"
#include "screens/teams/core/team_rules.h"
#include "screens/teams/teams_widgets.h"
#include "ui/app_navigator.h"
#include "ui/dialog.h"
#include "ui/popup_route.h"
#include "ui/popup_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct DmDialogStyle {
  int nameGap = 16;
  int headingGap = 6;
  int secondGap = 12;
  int fieldGap = 8;
  int headingFontPx = 13;
  int formWidth = 312;  // asked for; a narrower window gets a narrower form
};
constexpr DmDialogStyle kDmDialogStyle;

// Asks for the height of its content, so the dialog is as tall as the form when the window
// allows, and scrolls only when it does not. The dialog is placed once when it opens, before the
// fields are polished, and the error line makes the form taller: whenever the form changes its
// size the dialog is placed again.
class FitScrollArea : public QScrollArea {
 public:
  [[nodiscard]] QSize sizeHint() const override {
    return widget() ? widget()->sizeHint().expandedTo(widget()->minimumSize()).expandedTo({kDmDialogStyle.formWidth, 0})
                    : QScrollArea::sizeHint();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
  [[nodiscard]] int heightForWidth(int width) const override { return widget()->heightForWidth(width); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
      updateGeometry();
      QTimer::singleShot(0, this, [this] {
        Route* route = Route::of(this);
        if (auto* view = route ? qobject_cast<PopupView*>(route->view()) : nullptr) view->setDragOffset(0);
      });
    }
    return QScrollArea::eventFilter(watched, event);
  }
};

QLabel* heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = appFont(TextStyle::titleSmall);
  font.setPixelSize(kDmDialogStyle.headingFontPx);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

}  // namespace

DmTeamDialog::DmTeamDialog(std::optional<DmTeam> initial, NameTaken nameTaken, QWidget* parent)
    : QWidget(parent),
      _initial(std::move(initial)),
      _nameTaken(std::move(nameTaken)),
      _name(new LabeledField),
      _p1First(new LabeledField),
      _p1Last(new LabeledField),
      _p2First(new LabeledField),
      _p2Last(new LabeledField) {
  const AppStrings& s = AppLocale::s();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _name->setLabel(s.teamName());
  column->addWidget(_name);
  column->addSpacing(kDmDialogStyle.nameGap);

  auto pair = [&](const QString& title, LabeledField* first, LabeledField* last) {
    column->addWidget(heading(title));
    column->addSpacing(kDmDialogStyle.headingGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(kDmDialogStyle.fieldGap);
    first->setLabel(s.firstName());
    last->setLabel(s.lastName());
    row->addWidget(first, 1);
    row->addWidget(last, 1);
    column->addLayout(row);
  };
  pair(s.leadPlayer(), _p1First, _p1Last);
  column->addSpacing(kDmDialogStyle.secondGap);
  pair(s.secondPlayer(), _p2First, _p2Last);

  if (_initial) {
    _name->setText(_initial->name);
    _p1First->setText(_initial->lead.firstName);
    _p1Last->setText(_initial->lead.lastName);
    _p2First->setText(_initial->second.firstName);
    _p2Last->setText(_initial->second.lastName);
  }
}

QString DmTeamDialog::nameError() const { return _name->error(); }

void DmTeamDialog::_submit() {
  const QString name = _name->text().trimmed();
  const bool taken = !name.isEmpty() && _nameTaken && _nameTaken(name);
  if (name.isEmpty() || taken) {
    _name->setError(taken ? AppLocale::s().teamNameTaken() : AppLocale::s().enterTeamName());
    _name->lineEdit()->setFocus(Qt::OtherFocusReason);
    return;
  }
  DmTeam team;
  // An edited pair keeps its identity through a change of name.
  team.storedId = _initial ? _initial->id() : team_rules::newTeamUuid();
  team.name = name;
  team.lead = {_p1First->text().trimmed(), _p1Last->text().trimmed()};
  team.second = {_p2First->text().trimmed(), _p2Last->text().trimmed()};
  if (_onSubmit) _onSubmit(std::move(team));
}

std::unique_ptr<DialogRoute> makeDmTeamDialogRoute(std::optional<DmTeam> initial, DmTeamDialog::NameTaken nameTaken) {
  const AppStrings& s = AppLocale::s();
  const bool editing = initial.has_value();
  // The route owns the content; the content answers through the route.
  auto* body = new DmTeamDialog(std::move(initial), std::move(nameTaken));
  auto* scroll = new FitScrollArea;
  scroll->setWidget(body);
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new DialogContent(editing ? s.editTeam() : s.newDmTeam(), scroll);
  auto route = std::make_unique<DialogRoute>(content, PopupOptions{.name = QStringLiteral("dmTeamDialog")});
  DialogRoute* r = route.get();
  body->setObjectName(QStringLiteral("dmTeamDialog"));
  content->addAction(s.cancel(), ButtonVariant::text, [r] { r->close(); });
  QPushButton* submit =
      content->addAction(editing ? s.save() : s.create(), ButtonVariant::filled, [body] { body->_submit(); });
  submit->setObjectName(QStringLiteral("positiveAction"));
  // Enter in any field submits, as the route presses its default button.
  submit->setDefault(true);
  // Answering closes the route with the team.
  body->setSubmitHandler([r](DmTeam team) { r->close(std::move(team)); });
  return route;
}

QCoro::Task<std::optional<DmTeam>> showDmTeamDialog(AppNavigator& navigator, std::optional<DmTeam> initial,
                                                    DmTeamDialog::NameTaken nameTaken) {
  RouteFuture<DmTeam> answer =
      navigator.push<DmTeam>(makeDmTeamDialogRoute(std::move(initial), std::move(nameTaken)));
  std::optional<DmTeam> team = co_await std::move(answer);
  co_return team;
}

}  // namespace brumora
