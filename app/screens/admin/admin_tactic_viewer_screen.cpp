/*
 * Shows one saved board behind a bar that paints its own title and summary. The constructor builds
 * the board widget, the drawing layer and the bar, but puts no data in them. A resize lays the
 * children out and records the layer's size, and the data is loaded after the next frame. Each
 * load starts again from _board, which nothing here changes, so stones moved by hand return to
 * their saved places. The strokes also need _lastSize, the size of the drawing area.
 */
#include "screens/admin/admin_tactic_viewer_screen.h"

#include "board/drawing_layer.h"
#include "board/core/drawing_controller.h"
#include "board/tactics_board_widget.h"
#include "ui/after_next_frame.h"
#include "ui/icons.h"
#include "ui/route.h"
#include "ui/theme.h"
#include "ui/theme_accents.h"
#include "ui/one_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct ViewerStyle {
  int barHeight = 60;
  int barPadding = 8;
  int iconSize = 24;
  QColor barColor{0, 0, 0, 140};
  QColor dimmed{255, 255, 255, 178};
};
const ViewerStyle kViewer;

}  // namespace

// The translucent bar over the top of the board: back, the name in bold and the dimmed summary.
class AdminTacticViewerScreen::Bar : public QWidget {
 public:
  Bar(QString title, QString subtitle, QWidget* parent)
      : QWidget(parent), _title(std::move(title)), _subtitle(std::move(subtitle)) {
    setFixedHeight(kViewer.barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kViewer.barPadding, 0, kViewer.barPadding, 0);
    back = new QToolButton(this);
    back->setObjectName(QStringLiteral("adminBack"));
    back->setIcon(materialIcon(QStringLiteral("arrow_back"), tacticsInks().barIcon));
    back->setIconSize({kViewer.iconSize, kViewer.iconSize});
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(QStringLiteral("Назад"));
    back->setAccessibleName(QStringLiteral("Назад"));
    row->addWidget(back);
    row->addStretch(1);
  }
  QToolButton* back;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kViewer.barColor);
    // QRect::right() is the last pixel inside, so + 12 leaves 11 free pixels after the button.
    const int left = back->geometry().right() + 12;
    const int width = this->width() - left - kViewer.barPadding;
    QFont title = appFont(TextStyle::titleMedium);
    title.setBold(true);
    QFont small = appFont(TextStyle::bodySmall);
    const QFontMetrics titleMetrics(title);
    const QFontMetrics smallMetrics(small);
    const int total = titleMetrics.height() + smallMetrics.height();
    // Centres the two lines as one block: heights of 24 and 16 in the bar of 60 give a top of 10,
    // and the summary starts at 34.
    const int top = (height() - total) / 2;
    p.setFont(title);
    p.setPen(tacticsInks().barIcon);
    p.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(titleMetrics, _title, width));
    p.setFont(small);
    p.setPen(kViewer.dimmed);
    p.drawText(QRect(left, top + titleMetrics.height(), width, smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               elidedOneLine(smallMetrics, _subtitle, width));
  }

 private:
  QString _title;
  QString _subtitle;
};

AdminTacticViewerScreen::AdminTacticViewerScreen(TacticBoard board, QWidget* parent)
    : QWidget(parent), _board(std::move(board)), _controller(new DrawingController(this)) {
  // Qt no longer clears the background first, so paintEvent has to fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  _subtitle = QStringLiteral("Сохранено: ") + _board.createdAt.dayMonthYear() + QStringLiteral(" • Камней: ") +
              QString::number(_board.stones.size()) + QStringLiteral(" • Линий: ") +
              QString::number(_board.strokes.size());
  // No change callback: nothing the administrator moves is kept.
  _boardWidget = new TacticsBoardWidget({}, kTopInsetExtra);
  _boardWidget->setObjectName(QStringLiteral("adminTacticBoard"));
  _layer = new DrawingLayer(_controller, _boardWidget, this);
  _bar = new Bar(_board.name, _subtitle, this);
  _back = _bar->back;
  connect(_back, &QToolButton::clicked, this, [this] {
    if (Route* route = Route::of(this)) route->close();
  });
  // The layer fills the same area; above the bar it would cover the back button.
  _bar->raise();
  afterNextFrame(this, [this] { _applyTacticData(); });
}

AdminTacticViewerScreen::~AdminTacticViewerScreen() = default;

void AdminTacticViewerScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), tacticsInks().screenGround);
}

void AdminTacticViewerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The board lies behind the bar and fills the screen (a desktop window has no bottom inset).
  _layer->setGeometry(rect());
  _bar->setGeometry(0, 0, width(), _bar->height());
  _boardAreaResized(_layer->size());
}

// An unchanged size must not reload, as that would undo moved stones. The size is stored before
// the load is scheduled, so after several quick resizes each pending load reads the newest one.
void AdminTacticViewerScreen::_boardAreaResized(QSize size) {
  if (size == _lastSize) return;
  _lastSize = size;
  afterNextFrame(this, [this] { _applyTacticData(); });
}

void AdminTacticViewerScreen::_applyTacticData() {
  _boardWidget->loadStones(_board.stones);
  // Before the first resize _lastSize is the default QSize, which counts as empty: the stones are
  // loaded, and the strokes wait for the load that the resize schedules.
  if (_lastSize.isEmpty()) return;
  _controller->loadStrokes(_board.strokes, QSizeF(_lastSize));
  update();
}

}  // namespace brumora
