/*
 * Checks that questions are served one at a time: a coroutine waits in take() until the Turn
 * granted before it is destroyed. Each coroutine records its number once served and passes its
 * Turn to the test, which decides when to release it.
 */
#include "ui/modal_question_turns.h"

#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brumora {
namespace {

using test::settle;

QCoro::Task<> askInTurn(ModalQuestionTurns* turns, int who, std::vector<int>* order,
                        std::optional<std::unique_ptr<ModalQuestionTurns::Turn>>* held) {
  // The Turn ends up in `held`, outside the coroutine, so finishing the coroutine does not release
  // it.
  std::unique_ptr<ModalQuestionTurns::Turn> turn = co_await turns->take();
  order->push_back(who);
  *held = std::move(turn);
}

TEST(ModalQuestionTurns, QuestionsTakeTurnsInTheOrderAsked) {
  ModalQuestionTurns turns;
  std::vector<int> order;
  std::optional<std::unique_ptr<ModalQuestionTurns::Turn>> first, second, third;
  QCoro::Task<> a = askInTurn(&turns, 1, &order, &first);
  QCoro::Task<> b = askInTurn(&turns, 2, &order, &second);
  QCoro::Task<> c = askInTurn(&turns, 3, &order, &third);
  settle();
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_TRUE(turns.isBusy());

  // The arrow reaches through the optional to the unique_ptr, so this destroys the Turn itself.
  first->reset();
  settle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  second->reset();
  settle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(turns.isBusy());
  third->reset();
  EXPECT_FALSE(turns.isBusy());

  // Free again: the next question is served at once.
  std::optional<std::unique_ptr<ModalQuestionTurns::Turn>> fourth;
  QCoro::Task<> d = askInTurn(&turns, 4, &order, &fourth);
  EXPECT_EQ(order.back(), 4);
}

TEST(ModalQuestionTurns, ATurnOutlivingItsQueueIsHarmless) {
  std::unique_ptr<ModalQuestionTurns::Turn> turn;
  {
    ModalQuestionTurns turns;
    std::vector<int> order;
    std::optional<std::unique_ptr<ModalQuestionTurns::Turn>> held;
    QCoro::Task<> a = askInTurn(&turns, 1, &order, &held);
    // Moved out of the block, the Turn is destroyed after its queue.
    turn = std::move(*held);
  }
  turn.reset();
  SUCCEED();
}

}  // namespace
}  // namespace brumora
