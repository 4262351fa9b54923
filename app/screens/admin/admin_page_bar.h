#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace brumora {

// The top bar of the administrator's pages: back, the title, then the page's actions.
class AdminPageBar : public QWidget {
  Q_OBJECT

 public:
  explicit AdminPageBar(const QString& title, QWidget* parent = nullptr);

  void addAction(QWidget* action);
  [[nodiscard]] QToolButton* backButton() const { return _back; }
  [[nodiscard]] QString title() const { return _title; }
  // A round icon button of the bar with its tooltip.
  [[nodiscard]] static QToolButton* makeAction(const QString& icon, const QString& tooltip, QWidget* parent);

 private:
  QString _title;
  QToolButton* _back;
  QWidget* _titleArea;
  QHBoxLayout* _actions;
};

}  // namespace brumora
