#include "screens/admin/admin_user_tactics_tab.h"

#include "screens/admin/admin_page_widgets.h"
#include "screens/admin/core/admin_user_page_rules.h"
#include "board/board_preview_decode.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace brumora {

namespace {

struct ThumbStyle {
  int width = 54;
  int height = 80;
  qreal radius = 8;
  int icon = 28;
};
constexpr ThumbStyle kThumb;

// A card that opens its board when clicked anywhere outside its button.
class TacticCard : public QWidget {
 public:
  TacticCard(std::function<void()> onOpen, QWidget* parent) : QWidget(parent), _onOpen(std::move(onOpen)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onOpen) _onOpen();
  }

 private:
  std::function<void()> _onOpen;
};

}  // namespace

AdminTacticThumbnail::AdminTacticThumbnail(const std::optional<QString>& preview, QWidget* parent) : QWidget(parent) {
  setFixedSize(kThumb.width, kThumb.height);
  if (preview && !preview->isEmpty()) {
    if (std::optional<QImage> image = decodeBoardPreview(*preview))
      _image = image->scaled(QSize(kThumb.width, kThumb.height) * 2, Qt::KeepAspectRatioByExpanding,
                             Qt::SmoothTransformation);
  }
}

void AdminTacticThumbnail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kThumb.radius, kThumb.radius);
  p.setClipPath(clip);
  if (!_image.isNull()) {
    // Cover the box, centred.
    const QSizeF scaled = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.drawImage(target, _image);
    return;
  }
  QColor tint = admin_colors::kBlueGrey;
  tint.setAlphaF(0.18);
  p.fillRect(rect(), tint);
  const QIcon icon = materialIcon(QStringLiteral("brush"), admin_colors::kBlueGrey);
  const QRect box((width() - kThumb.icon) / 2, (height() - kThumb.icon) / 2, kThumb.icon, kThumb.icon);
  icon.paint(&p, box);
}

AdminUserTacticsTab::AdminUserTacticsTab(std::function<void(const TacticBoard&)> onOpen, QWidget* parent)
    : QWidget(parent), _onOpen(std::move(onOpen)) {
  _stack = new QStackedLayout(this);
  _spinner = makeSpinnerPage(this);
  _empty = makeEmptyState(QStringLiteral("brush"), QStringLiteral("У пользователя пока нет сохраненных тактических досок в облаке"),
                          this);
  _cards = new AdminCardColumn(this);
  _stack->addWidget(_spinner);
  _stack->addWidget(_empty);
  _stack->addWidget(_cards);
  _rebuild();
}

void AdminUserTacticsTab::setTactics(QList<AdminTacticBoard> tactics) {
  _tactics = std::move(tactics);
  _rebuild();
}

void AdminUserTacticsTab::setLoading(bool loading) {
  _loading = loading;
  _rebuild();
}

QWidget* AdminUserTacticsTab::shownBody() const { return _stack->currentWidget(); }

QList<QWidget*> AdminUserTacticsTab::cards() const {
  return _cards->content()->findChildren<QWidget*>(QStringLiteral("adminTacticCard"), Qt::FindDirectChildrenOnly);
}

void AdminUserTacticsTab::_rebuild() {
  if (_loading) {
    _stack->setCurrentWidget(_spinner);
    return;
  }
  if (_tactics.isEmpty()) {
    _stack->setCurrentWidget(_empty);
    return;
  }
  _stack->setCurrentWidget(_cards);
  _cards->clear();
  for (const AdminTacticBoard& row : _tactics) _cards->addCard(_makeCard(row));
}

QWidget* AdminUserTacticsTab::_makeCard(const AdminTacticBoard& row) {
  const TacticBoard board = row.board;
  const auto open = [this, board] {
    if (_onOpen) _onOpen(board);
  };
  auto* card = new TacticCard(open, _cards->content());
  card->setObjectName(QStringLiteral("adminTacticCard"));
  QVBoxLayout* inner = nullptr;
  QWidget* surface = makeAdminCard(card, &inner);
  surface->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  auto* outer = new QVBoxLayout(card);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(surface);

  auto* row_ = new QHBoxLayout;
  row_->setSpacing(12);
  auto* thumb = new AdminTacticThumbnail(board.preview, surface);
  thumb->setObjectName(QStringLiteral("adminTacticThumb"));
  row_->addWidget(thumb, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(4);
  QFont bold = appFont(TextStyle::titleMedium);
  bold.setBold(true);
  auto* name = new AdminElidedLabel(row.name, bold, surface);
  name->setObjectName(QStringLiteral("adminTacticName"));
  text->addWidget(name);
  auto* created = makeMutedLabel(QStringLiteral("Создано: ") + row.createdAt.dayMonthYear(), surface, false);
  created->setObjectName(QStringLiteral("adminTacticDate"));
  text->addWidget(created);
  QList<QWidget*> labels;
  labels << new AdminPill(QStringLiteral("Красных: ") + QString::number(stonesOfColor(board, u"red")),
                          admin_colors::kRed, surface);
  labels << new AdminPill(QStringLiteral("Желтых: ") + QString::number(stonesOfColor(board, u"yellow")),
                          admin_colors::kAmber, surface);
  if (!board.strokes.isEmpty())
    labels << new AdminPill(QStringLiteral("Линий: ") + QString::number(board.strokes.size()), admin_colors::kBlue,
                            surface);
  for (QWidget* label : labels) label->setObjectName(QStringLiteral("adminTacticCount"));
  text->addWidget(makeWrapRow(labels, surface));
  text->addStretch(1);
  row_->addLayout(text, 1);

  auto* view = new QPushButton(materialIcon(QStringLiteral("visibility"), &ColorRoles::primary),
                               QStringLiteral("Смотреть"), surface);
  view->setObjectName(QStringLiteral("adminTacticView"));
  setButtonVariant(view, ButtonVariant::text);
  view->setCursor(Qt::PointingHandCursor);
  connect(view, &QPushButton::clicked, card, open);
  row_->addWidget(view, 0, Qt::AlignVCenter);
  inner->addLayout(row_);
  return card;
}

}  // namespace brumora
