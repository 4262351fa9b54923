#pragma once

#include "services/admin/admin_models.h"

#include <QList>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace brumora {

class AdminCardColumn;

// The tactics tab of a user's page: one card per saved board with its preview, date and counts;
// a card opens the board in the viewer.
class AdminUserTacticsTab : public QWidget {
  Q_OBJECT

 public:
  explicit AdminUserTacticsTab(std::function<void(const TacticBoard&)> onOpen, QWidget* parent = nullptr);

  void setTactics(QList<AdminTacticBoard> tactics);
  void setLoading(bool loading);

  [[nodiscard]] bool loading() const { return _loading; }
  [[nodiscard]] QWidget* shownBody() const;
  // The cards, in order.
  [[nodiscard]] QList<QWidget*> cards() const;

 private:
  void _rebuild();
  QWidget* _makeCard(const AdminTacticBoard& row);

  std::function<void(const TacticBoard&)> _onOpen;
  QList<AdminTacticBoard> _tactics;
  bool _loading = false;
  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _empty;
  AdminCardColumn* _cards;
};

// The thumbnail of a saved board: its decoded preview, else a brush icon.
class AdminTacticThumbnail : public QWidget {
  Q_OBJECT

 public:
  explicit AdminTacticThumbnail(const std::optional<QString>& preview, QWidget* parent = nullptr);
  [[nodiscard]] bool showsPreview() const { return !_image.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage _image;
};

}  // namespace brumora
