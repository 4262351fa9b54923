# Every wait of the tests goes through brumora::test::waitUntil (tests/support/event_loop.h),
# asserted: Qt's own waits (QTRY_VERIFY, QTRY_COMPARE and their _WITH_TIMEOUT forms) end a
# GoogleTest case quietly as a pass when they time out, and QTest::qWaitFor is one of them unless
# its answer is asserted. Script mode: cmake -DTESTS_DIR=<tests folder> -P bare_waits_test.cmake
file(GLOB_RECURSE sources RELATIVE ${TESTS_DIR} ${TESTS_DIR}/*.cpp ${TESTS_DIR}/*.h)
set(found "")
foreach(source ${sources})
  # The one place that may call Qt's wait.
  if(source STREQUAL "support/event_loop.cpp")
    continue()
  endif()
  file(STRINGS ${TESTS_DIR}/${source} lines REGEX "QTRY_[A-Z_]+[ \t]*\\(|QTest::qWaitFor[ \t]*\\(")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Bare Qt waits in the tests (use ASSERT_TRUE(brumora::test::waitUntil(...))):${found}")
endif()
