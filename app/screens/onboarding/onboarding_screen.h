#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace brumora {

class OnboardingPager;
class PageDots;

// The first-start introduction: five slides to page through or skip. Finishing stores the flag
// (through `finish`) and hands over to the main shell; when storing fails the screen stays and
// the button can be pressed again.
class OnboardingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPageCount = 5;

  // `storeDone` stores the onboarding flag (throws on failure); `openShell` replaces this screen
  // by the main shell.
  OnboardingScreen(std::function<void()> storeDone, std::function<void()> openShell,
                   QWidget* parent = nullptr);

  [[nodiscard]] int currentPage() const { return _page; }
  [[nodiscard]] QPushButton* nextButton() const { return _next; }
  [[nodiscard]] QPushButton* skipButton() const { return _skip; }
  [[nodiscard]] OnboardingPager* pager() const { return _pager; }
  void retranslate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void equaliseTextHeights();
  void next();
  void finish();
  void onPageSettled(int page);

  std::function<void()> _storeDone;
  std::function<void()> _openShell;
  int _page = 0;
  QPushButton* _skip;
  QPushButton* _next;
  OnboardingPager* _pager;
  PageDots* _dots;
  QList<QLabel*> _titles;
  QList<QLabel*> _bodies;
};

// A horizontal pager: pages side by side, dragged with the mouse or moved by animateTo.
class OnboardingPager : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMoveMs = 300;

  explicit OnboardingPager(QWidget* parent = nullptr);
  void addPage(QWidget* page);
  [[nodiscard]] int pageCount() const { return static_cast<int>(_pages.size()); }
  // Position in pages (1.5 is half-way between the second and third page).
  [[nodiscard]] double position() const { return _position; }
  void animateTo(int page);
  void jumpTo(int page);

 Q_SIGNALS:
  void pageSettled(int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setPosition(double position);
  void layoutPages();

  QList<QWidget*> _pages;
  double _position = 0.0;
  QVariantAnimation* _move;
  int _target = 0;
  bool _dragging = false;
  double _dragStartX = 0.0;
  double _dragStartPosition = 0.0;
};

}  // namespace brumora
