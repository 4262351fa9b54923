/*
 * Simulates mouse drags on a list and on a scroll area to check that dragging scrolls them, while
 * a press that starts on a button stays with the button. The fixture installs the behaviour before
 * any widget is made, and the cases then judge it by the scroll bar's value and the button's click
 * count.
 */
#include "widgets/app_scroll_behavior.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brumora {
namespace {

// Presses at `from` on `target`, moves in steps by `delta` with the button held, releases.
void drag(QWidget* target, QPoint from, QPoint delta) {
  QTest::mousePress(target, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 4; ++step) {
    // A delta of -120 gives moves at -30, -60, -90 and -120, so the target sees a gradual drag and
    // not one jump.
    const QPoint at = from + delta * step / 4;
    // In a move event no button has just changed; the held one belongs in the second argument, the
    // button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
  }
  QTest::mouseRelease(target, Qt::LeftButton, {}, from + delta);
}

class AppScrollBehaviorTest : public ::testing::Test {
 protected:
  AppScrollBehaviorTest() { AppScrollBehavior::install(); }
};

TEST_F(AppScrollBehaviorTest, MouseDragScrollsAList) {
  QListWidget list;
  for (int i = 0; i < 100; ++i) list.addItem(QStringLiteral("Game %1").arg(i));
  list.resize(300, 200);
  list.show();
  ASSERT_GT(list.verticalScrollBar()->maximum(), 0);
  drag(list.viewport(), {150, 150}, {0, -120});
  // Dragging up scrolls down. The bound sits 20 below the full 120 to allow for movement used up
  // before a drag is recognised.
  EXPECT_GE(list.verticalScrollBar()->value(), 100);
  drag(list.viewport(), {150, 50}, {0, 60});
  // If each drag loses 10 px at its start, 110 - 50 = 60; with no loss, 120 - 60 is 60 again.
  EXPECT_LE(list.verticalScrollBar()->value(), 60);
}

TEST_F(AppScrollBehaviorTest, DragOnAPageScrollsItButADragIsNotAClick) {
  QScrollArea area;
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  auto* button = new QPushButton(QStringLiteral("Start"));
  column->addWidget(button);
  column->addSpacing(1200);
  area.setWidget(content);
  area.setWidgetResizable(true);
  area.resize(300, 300);
  area.show();
  QSignalSpy clicked(button, &QPushButton::clicked);

  // On the page's empty part: scrolls.
  drag(content, {150, 200}, {0, -100});
  EXPECT_GE(area.verticalScrollBar()->value(), 80);

  // Starting on the button: the button keeps its press, the page does not move.
  area.verticalScrollBar()->setValue(0);
  const QPoint onButton = button->rect().center();
  // A zero delta keeps every move on the same point, which makes this a plain click.
  drag(button, onButton, {0, 0});
  EXPECT_EQ(clicked.count(), 1);
  drag(button, onButton, {0, -100});
  EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace brumora
