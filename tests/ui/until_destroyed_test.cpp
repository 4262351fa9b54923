/*
 * Checks when a coroutine waiting on an object's destruction resumes: from the event loop after a
 * delete, never inside it, and at once for a null pointer.
 */
#include "ui/until_destroyed.h"

#include "ui_test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace brumora {
namespace {

using test::settle;

// Both parameters are taken by value, so they live in the coroutine's frame while it is suspended.
QCoro::Task<> noteWhenGone(QPointer<QObject> object, std::shared_ptr<int> resumed) {
  co_await untilDestroyed(std::move(object));
  ++*resumed;
}

TEST(UntilDestroyed, ResumesOnceFromTheEventLoopAfterTheObjectIsDeletedAndAtOnceWhenItIsGone) {
  auto resumed = std::make_shared<int>(0);
  auto* page = new QWidget;
  QCoro::Task<> waiting = noteWhenGone(page, resumed);
  settle();
  EXPECT_EQ(*resumed, 0) << "the object is still there";

  delete page;
  EXPECT_EQ(*resumed, 0) << "never inside the destruction";
  settle();
  EXPECT_EQ(*resumed, 1);

  QCoro::Task<> already = noteWhenGone(nullptr, resumed);
  // No settle() in between: with nothing to wait for, the coroutine finishes inside the call.
  EXPECT_EQ(*resumed, 2);

  // A deferred delete, as a route's view goes.
  auto* view = new QWidget;
  QCoro::Task<> deferred = noteWhenGone(view, resumed);
  view->deleteLater();
  settle();
  EXPECT_EQ(*resumed, 3);
}

}  // namespace
}  // namespace brumora
