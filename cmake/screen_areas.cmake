# Run as a script, this file sets the policies the project sets (IN_LIST among them).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

# Screen areas (the folders directly under app/screens/) never include one another: what two areas
# share moves down into a module both use (app/board holds the sheet, the boards, the scoreboard and
# the shot dialog; app/widgets the statistics cards; app/openers what a screen hands over when it
# opens a screen of another area, and the openers it asks through). The one exception is the
# assembler in BRUMORA_SCREEN_ASSEMBLERS: the shell puts the tabs together and fills the openers,
# so it includes the areas it assembles; no area includes it.
set(BRUMORA_SCREEN_ASSEMBLERS shell)

# The screen area of `path` (relative to app/) in `out`, or "" outside app/screens/.
function(brumora_screen_area_of path out)
  set(area "")
  if(path MATCHES "^screens/([^/]+)(/|$)")
    set(area ${CMAKE_MATCH_1})
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

# Appends to `out` one line for each include of `sources` (files of app/`folder`) that reaches
# into another screen area, unless `folder` is the assembler's.
function(brumora_screen_area_violations app_dir folder sources out)
  brumora_screen_area_of("${folder}" own)
  set(wrong "")
  if(own AND NOT own IN_LIST BRUMORA_SCREEN_ASSEMBLERS)
    foreach(src ${sources})
      file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"screens/[^\"]+\"")
      foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
        brumora_screen_area_of("${header}" other)
        if(other AND NOT other STREQUAL own)
          file(RELATIVE_PATH shown ${app_dir}/.. ${src})
          string(APPEND wrong "\n  ${shown} includes ${header} (screen area ${own} into ${other})")
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out} "${wrong}" PARENT_SCOPE)
endfunction()

# Every violation among the sources of all screen areas below `app_dir`, in `out`.
function(brumora_all_screen_area_violations app_dir out)
  file(GLOB_RECURSE sources ${app_dir}/screens/*.h ${app_dir}/screens/*.cpp)
  list(SORT sources)
  set(all "")
  foreach(src ${sources})
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH folder ${app_dir} ${dir})
    brumora_screen_area_violations(${app_dir} "${folder}" "${src}" wrong)
    string(APPEND all "${wrong}")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# Script mode (cmake -DAPP_DIR=... -DSTAMP=... -P screen_areas.cmake): the build's own check, run
# whenever a source of a screen area changes, so an include added since the last configuration is
# refused too.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED APP_DIR)
  brumora_all_screen_area_violations(${APP_DIR} crossing)
  if(crossing)
    message(FATAL_ERROR "Includes from one screen area into another:${crossing}")
  endif()
  if(DEFINED STAMP)
    file(TOUCH ${STAMP})
  endif()
endif()
