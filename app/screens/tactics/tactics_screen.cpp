#include "screens/tactics/tactics_screen.h"

#include "l10n/app_locale.h"
#include "screens/tactics/drawing_layer.h"
#include "screens/tactics/drawing_toolbar.h"
#include "screens/tactics/model/drawing_controller.h"
#include "screens/tactics/tactics_board_widget.h"
#include "screens/tactics/tactics_top_bar.h"
#include "tutorial/tutorial_target.h"

#include <QPainter>

namespace brumora {

namespace {

// Fills its box with its one child.
class BoardArea : public QWidget {
 public:
  using QWidget::QWidget;
  void setContent(QWidget* content) { _content = content; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (_content) _content->setGeometry(rect());
  }

 private:
  QWidget* _content = nullptr;
};

}  // namespace

TacticsScreen::TacticsScreen(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), _onBack(std::move(onBack)), _controller(new DrawingController(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);

  // From the outside in: the board area (the tutorial's board target), the drawing layer, the board.
  auto* area = new BoardArea(this);
  _boardArea = area;
  _board = new TacticsBoardWidget({}, kTopInsetExtra);
  _layer = new DrawingLayer(_controller, _board, area);
  area->setContent(_layer);
  TutorialTarget::mark(_boardArea, TutorialAnchor::tacticsBoard);

  _band = new TacticsTopBand(this);
  _back = new TacticsBarButton(QStringLiteral("arrow_back_ios_new"), this);
  connect(_back, &QAbstractButton::clicked, this, [this] {
    if (_onBack) _onBack();
  });

  _toolbar = new DrawingToolbar(_controller, this);
  TutorialTarget::mark(_toolbar, TutorialAnchor::tacticsDrawMode);
  connect(_toolbar, &DrawingToolbar::resized, this, &TacticsScreen::placeToolbar);

  retranslate();
}

TacticsScreen::~TacticsScreen() = default;

QAbstractButton* TacticsScreen::backButton() const { return _back; }

void TacticsScreen::retranslate() {
  _back->setToolTip(AppLocale::s().back());
  _toolbar->retranslate();
}

void TacticsScreen::placeToolbar() {
  const QSize hint = _toolbar->sizeHint();
  _toolbar->setGeometry(width() - kToolbarRight - hint.width(), kToolbarTop, hint.width(), hint.height());
}

void TacticsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _boardArea->setGeometry(rect());
  _band->setGeometry(0, 0, width(), TacticsTopBand::kHeight);
  _back->move(kBarPadding, (TacticsTopBand::kHeight - TacticsBarButton::kSide) / 2);
  placeToolbar();
}

void TacticsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

}  // namespace brumora
