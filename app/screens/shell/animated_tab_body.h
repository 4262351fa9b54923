#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace brumora {

// The shell's tab screens laid over each other: the current one fades in, the others are hidden
// (not painted, no input) and keep their state. A change from tab a to tab b creates every tab
// from a to b afresh, both included; the tabs outside that range are kept.
class AnimatedTabBody : public QWidget {
  Q_OBJECT

 public:
  using TabFactory = std::function<QWidget*(int index)>;
  static constexpr int kFadeMs = 220;

  AnimatedTabBody(int tabCount, TabFactory factory, int current, QWidget* parent = nullptr);

  [[nodiscard]] int currentIndex() const { return _current; }
  [[nodiscard]] QWidget* tab(int index) const { return _tabs.value(index); }
  void setCurrentIndex(int index);
  // Creates all tabs afresh (an account change replaced the local data).
  void recreateAll();
  [[nodiscard]] double fadeValue() const;

 Q_SIGNALS:
  void tabCreated(int index, QWidget* tab);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void create(int index);
  void showCurrent(bool animate);

  TabFactory _factory;
  QList<QWidget*> _tabs;
  int _current;
  QVariantAnimation* _fade;
  QGraphicsOpacityEffect* _effect = nullptr;
};

}  // namespace brumora
