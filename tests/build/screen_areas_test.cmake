# Cases of the screen-area rule: each writes one source with one include into a fresh tree and
# says whether the build must refuse it.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/screen_areas.cmake)

set(failures "")

# case_name source_under_app include refused?
function(check_case name source include refused)
  set(app ${WORK_DIR}/${name}/app)
  file(REMOVE_RECURSE ${WORK_DIR}/${name})
  file(WRITE ${app}/${source} "#include \"${include}\"\n#include <vector>\n")
  brumora_all_screen_area_violations(${app} wrong)
  if(refused)
    if(NOT wrong MATCHES "app/${source} includes ${include}")
      set(failures "${failures}\n  ${name}: not refused, or refused without naming the include: '${wrong}'" PARENT_SCOPE)
    endif()
  elseif(wrong)
    set(failures "${failures}\n  ${name}: refused: ${wrong}" PARENT_SCOPE)
  endif()
endfunction()

check_case(review_into_game screens/review/review_screen.cpp screens/game/widgets/board_widget.h TRUE)
check_case(summary_into_game_core screens/match_summary/core/summary.h screens/game/core/board_model.h TRUE)
check_case(game_into_tactics_header screens/game/game_screen.h screens/tactics/tactics_screen.h TRUE)
check_case(opened_screen_back_to_opener screens/review/review_screen.cpp screens/admin/admin_user_games_sheet.h TRUE)
check_case(own_area_sub_folder screens/review/board/area.cpp screens/review/core/review_navigation.h FALSE)
check_case(board_module screens/review/review_screen.cpp board/board_widget.h FALSE)
check_case(lower_floor screens/match_summary/sections.cpp ui/theme.h FALSE)
check_case(screen_that_opens_another screens/game/game_screen.cpp screens/review/review_screen.h FALSE)
check_case(outside_the_screens tutorial/sandbox/sandbox.cpp screens/game/game_screen.h FALSE)

if(failures)
  message(FATAL_ERROR "Screen-area rule:${failures}")
endif()
