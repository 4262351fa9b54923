/*
 * Lays out a dialog as a column of title, body or message, and a row of buttons, and assembles the
 * two-button alert from it. The alert's buttons close its route with false or true, which becomes
 * the route's result. The mark for buttons that remove data is a dynamic property on the button;
 * AppRoot reads it to keep Enter from pressing a focused one.
 */
#include "ui/dialog.h"

#include "ui/name_label.h"
#include "ui/popup_route.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brumora {
namespace {

struct DialogStyle {
  int padding = 24;
  int titleGap = 16;
  int actionsGap = 24;
  int actionSpacing = 8;
};
constexpr DialogStyle kDialogStyle;

constexpr const char* kRemovesDataProperty = "removesData";

}  // namespace

void markRemovesData(QAbstractButton* button) { button->setProperty(kRemovesDataProperty, true); }

bool removesData(const QWidget* widget) {
  return widget != nullptr && widget->property(kRemovesDataProperty).toBool();
}

DialogContent::DialogContent(const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent), _column(new QVBoxLayout(this)), _actions(new QHBoxLayout()),
      _title(new NameLabel(keepDashesAttached(title), this)) {
  _column->setContentsMargins(kDialogStyle.padding, kDialogStyle.padding, kDialogStyle.padding,
                              kDialogStyle.padding);
  _column->setSpacing(0);
  // Titles and messages name teams, games and tournaments: name labels show them as they stand,
  // never as markup, and break a name too long for the dialog anywhere.
  _title->setFont(appFont(TextStyle::headlineSmall));
  _title->setObjectName(QStringLiteral("dialogTitle"));
  _column->addWidget(_title);
  // Only once it has a parent: a parentless widget made visible opens a window of its own,
  // which takes the activation from the application's window.
  _title->setVisible(!title.isEmpty());
  // Added even at zero height, so the title is item 0, the gap item 1 and the content starts at
  // item 2, which setMessage counts on.
  _column->addSpacing(title.isEmpty() ? 0 : kDialogStyle.titleGap);
  // The stretch gives spare height to the body, not to the gaps or buttons.
  if (body != nullptr) _column->addWidget(body, 1);
  _actions->setSpacing(kDialogStyle.actionSpacing);
  // The leading stretch pushes the buttons to the trailing edge, in the order they are added.
  _actions->addStretch(1);
  _column->addSpacing(kDialogStyle.actionsGap);
  _column->addLayout(_actions);
}

void DialogContent::setMessage(const QString& message) {
  // The label is made on the first call; later calls only change its text.
  if (_message == nullptr) {
    _message = new NameLabel();
    _message->setFont(appFont(TextStyle::bodyMedium));
    _message->setObjectName(QStringLiteral("dialogMessage"));
    _message->setProperty("textRole", QStringLiteral("variant"));
    // Index 2 comes right after the title and its gap, so a message lands above a body given to
    // the constructor. Inserting also gives the label its parent.
    _column->insertWidget(2, _message, 1);
  }
  _message->setText(keepDashesAttached(message));
}

QPushButton* DialogContent::addAction(const QString& label, ButtonVariant variant,
                                      std::function<void()> onPressed) {
  auto* button = new QPushButton(label);
  setButtonVariant(button, variant);
  button->setCursor(Qt::PointingHandCursor);
  // The callback is called unchecked, so it must not be empty. The connection holds it and ends
  // with the button or this dialog.
  connect(button, &QPushButton::clicked, this, [cb = std::move(onPressed)] { cb(); });
  _actions->addWidget(button);
  return button;
}

std::unique_ptr<DialogRoute> makeAlertDialog(const AlertDialogOptions& options) {
  auto* content = new DialogContent(options.title);
  content->setMessage(options.message);
  auto route = std::make_unique<DialogRoute>(
      content, PopupOptions{.barrierDismissible = options.barrierDismissible, .name = options.name});
  // The buttons need the route, which can only be made once the content exists, so they are added
  // afterwards. The plain pointer stays good when the unique_ptr is moved to the caller, as the
  // route itself doesn't move.
  DialogRoute* r = route.get();
  content->addAction(options.negativeLabel, ButtonVariant::text, [r] { r->close(false); });
  QPushButton* positive = content->addAction(
      options.positiveLabel,
      options.positiveIsDestructive ? ButtonVariant::danger : ButtonVariant::filled,
      [r] { r->close(true); });
  positive->setDefault(true);
  positive->setObjectName(QStringLiteral("positiveAction"));
  // Either option is enough: a destructive action is marked even when positiveRemovesData is not
  // set.
  if (options.positiveRemovesData || options.positiveIsDestructive) markRemovesData(positive);
  return route;
}

}  // namespace brumora
