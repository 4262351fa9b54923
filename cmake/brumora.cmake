# Helpers shared by every folder of the tree.
#
# A module is one folder of app/ built as a static library brumora_<name> from the .cpp/.h files
# directly in that folder (subfolders with their own CMakeLists.txt are modules of their own).
# PURE modules see only QtCore, QtNetwork, QCoro Core and Boost.JSON: a widget include there fails
# to build. A module never includes a higher layer (BRUMORA_LAYERS below), and a screen area never
# includes another one (cmake/screen_areas.cmake): either fails to configure. Every module is linked
# into the shared library `app`.
set(BRUMORA_APP_DIR ${CMAKE_SOURCE_DIR}/app)

function(brumora_module name)
  cmake_parse_arguments(M "PURE" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  brumora_check_layers("${srcs}")
  add_library(brumora_${name} STATIC ${srcs} ${M_SOURCES})
  target_include_directories(brumora_${name} PUBLIC ${BRUMORA_APP_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(brumora_${name} PUBLIC Qt6::Core Qt6::Network QCoro6::Core Boost::json)
  if(NOT M_PURE)
    target_link_libraries(brumora_${name} PUBLIC Qt6::Gui Qt6::Widgets QCoro6::Network)
  endif()
  if(M_DEPS)
    target_link_libraries(brumora_${name} PUBLIC ${M_DEPS})
  endif()
  if(BRUMORA_APP_PCH)
    if(M_PURE)
      brumora_app_pch(brumora_${name} core)
    else()
      brumora_app_pch(brumora_${name} gui)
    endif()
  endif()
  if(BRUMORA_UNITY_APP)
    brumora_unity(brumora_${name} ${BRUMORA_UNITY_APP_BATCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRUMORA_MODULES brumora_${name})
  file(RELATIVE_PATH folder ${BRUMORA_APP_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^screens/")
    add_dependencies(brumora_${name} brumora_screen_areas)
  endif()
endfunction()

# The libraries a module of each kind sees, and the precompiled header of that kind
# (app/precompiled: brumora_app_pch_core, brumora_app_pch_gui) which `target` then reuses, or owns
# when it is the header's own target.
set(BRUMORA_APP_core_LIBS Qt6::Core Qt6::Network QCoro6::Core Boost::json)
set(BRUMORA_APP_gui_LIBS ${BRUMORA_APP_core_LIBS} Qt6::Gui Qt6::Widgets QCoro6::Network)
function(brumora_app_pch target kind)
  if(target STREQUAL "brumora_app_pch_${kind}")
    target_include_directories(${target} PRIVATE ${BRUMORA_APP_DIR})
    target_link_libraries(${target} PRIVATE ${BRUMORA_APP_${kind}_LIBS})
    target_precompile_headers(${target} PRIVATE ${BRUMORA_APP_DIR}/precompiled/${kind}.h)
  else()
    target_precompile_headers(${target} REUSE_FROM brumora_app_pch_${kind})
  endif()
  brumora_pch_cacheable(${target})
endfunction()

# gcc looks for a precompiled header only where ccache's preprocessed output says so, and ccache
# hashes it only when told that its definitions and time macros may be trusted.
function(brumora_pch_cacheable target)
  target_compile_options(${target} PRIVATE -fpch-preprocess)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

# What the precompiled headers of the test programs include (tests/support/precompiled).
set(BRUMORA_TEST_PCH_core_LIBS Qt6::Core Qt6::Network QCoro6::Core Boost::json GTest::gtest)
set(BRUMORA_TEST_PCH_gui_LIBS Qt6::Core Qt6::Network Qt6::Gui Qt6::Widgets Qt6::Test QCoro6::Core QCoro6::Network
  Boost::json GTest::gtest)

# Flags every piece of a test program is compiled with: the test programs themselves, their
# folders' helpers and the owners of the precompiled headers, so that one precompiled header fits
# them all. Test code needs no optimisation, only the library it tests does (the ThreadSanitizer
# build's -O1 included): -O0 compiles it in about half the time of -O2 and a fifth less than -Og,
# and the tests run as fast (the last -O on the command line wins). QtTest's per-program source
# and build folders (used by QFINDTESTDATA only, which no test uses) would make every program's
# definitions differ.
function(brumora_test_flags target kind)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" OR BRUMORA_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    # Linked into test programs only: compiled like them (position independent executable code).
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fPIE)
  endif()
  if(BRUMORA_TEST_PCH)
    # The precompiled header's libraries, with their include folders and definitions.
    target_link_libraries(${target} PRIVATE ${BRUMORA_TEST_PCH_${kind}_LIBS})
    if(NOT target STREQUAL "brumora_test_pch_${kind}")
      target_precompile_headers(${target} REUSE_FROM brumora_test_pch_${kind})
    endif()
    brumora_pch_cacheable(${target})
  endif()
endfunction()

# What a test program of each kind links besides its own libraries, and what its folder's helpers
# link (the same but the program's main()).
set(BRUMORA_TEST_CORE_HELPER_LIBS brumora_test_support GTest::gtest GTest::gmock)
set(BRUMORA_TEST_GUI_HELPER_LIBS ${BRUMORA_TEST_CORE_HELPER_LIBS} Qt6::Widgets Qt6::Test)
set(BRUMORA_TEST_CORE_LIBS brumora_test_core_main ${BRUMORA_TEST_CORE_HELPER_LIBS})
set(BRUMORA_TEST_GUI_LIBS brumora_test_gui_main ${BRUMORA_TEST_GUI_HELPER_LIBS})

# Sets `out` to TRUE when one of `libs`, or a library they link publicly, is Qt Widgets (libraries
# not yet defined, such as other folders' test helpers, count as not reaching it).
function(brumora_reaches_widgets out)
  set(pending ${ARGN})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending lib)
    # A privately linked library's definitions stay with its user.
    if(lib MATCHES "^\\$<LINK_ONLY:" OR lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      set(found TRUE)
      break()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sets `out` to the absolute paths of `target`'s sources (generator expressions left out).
function(brumora_source_paths out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source ${sources})
    if(NOT source MATCHES "^\\$<")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      list(APPEND paths ${path})
    endif()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# Builds `target` as a unity build, `batch` of its sources in one unit.
function(brumora_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # gcc takes every file a unit includes for a header, and a header's type that holds one of
  # the file's own anonymous-namespace types (a coroutine frame, a fixture member) for a slip.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Test programs built file by file even with BRUMORA_UNITY_TESTS (none: every test folder's files
# have names of their own; a folder that cannot yet be built as one is listed here).
set(BRUMORA_UNITY_TESTS_EXCEPT "")

# The test programs whose code runs on threads of its own (the store's readers and saves ahead, the
# synchronisation, export and import, the statistics, the home screens' deletions and imports made
# on a worker): ctest label `threads`, built together as the target brumora_threaded_tests;
# `make tsan` runs them under ThreadSanitizer.
set(BRUMORA_THREADED_TESTS storage sync_engine sync_service sync_protocol export stats screens_home)

# brumora_test(<name> [GUI] LIBS <libs...> [SOURCES extra...]): one GoogleTest program from the
# *_test.cpp files of the current tests/ folder. GUI programs get a QApplication (offscreen), the
# others a QCoreApplication, both created before the first test. The folder's other .cpp files
# are its helpers (fixtures, fakes, builders of test data), compiled once into <name>_test_helpers,
# which the program links and which other folders' programs may link too.
function(brumora_test name)
  cmake_parse_arguments(T "GUI" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(tests ${srcs})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(helpers ${srcs})
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  if(T_GUI)
    set(kind gui)
    set(kind_libs ${BRUMORA_TEST_GUI_LIBS})
    set(helper_libs ${BRUMORA_TEST_GUI_HELPER_LIBS})
  else()
    set(kind core)
    set(kind_libs ${BRUMORA_TEST_CORE_LIBS})
    set(helper_libs ${BRUMORA_TEST_CORE_HELPER_LIBS})
  endif()
  # A program without a window of its own that still reaches widgets through its libraries gets the
  # precompiled header with them: it parses them anyway.
  set(pch ${kind})
  if(kind STREQUAL "core")
    brumora_reaches_widgets(widgets ${T_LIBS})
    if(widgets)
      set(pch gui)
    endif()
  endif()
  add_executable(${name}_tests ${tests} ${T_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${kind_libs} ${T_LIBS})
  brumora_test_flags(${name}_tests ${pch})
  if(helpers)
    add_library(${name}_test_helpers OBJECT ${helpers})
    target_link_libraries(${name}_test_helpers PUBLIC ${helper_libs} ${T_LIBS})
    target_include_directories(${name}_test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests)
    brumora_test_flags(${name}_test_helpers ${pch})
    target_link_libraries(${name}_tests PRIVATE ${name}_test_helpers)
  endif()
  if(BRUMORA_UNITY_TESTS AND NOT name IN_LIST BRUMORA_UNITY_TESTS_EXCEPT)
    set(unity_targets ${name}_tests)
    if(helpers)
      list(APPEND unity_targets ${name}_test_helpers)
    endif()
    foreach(target ${unity_targets})
      brumora_unity(${target} ${BRUMORA_UNITY_TEST_BATCH})
    endforeach()
  endif()
  # Debug lines stay on: some tests read what is logged.
  set(test_env "QT_QPA_PLATFORM=offscreen")
  set(test_properties ENVIRONMENT "${test_env}")
  if(name IN_LIST BRUMORA_THREADED_TESTS)
    list(APPEND test_properties LABELS threads)
  endif()
  if(BRUMORA_TEST_EACH_CASE)
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      NO_PRETTY_VALUES
      PROPERTIES ${test_properties}
      TEST_PREFIX "${name}.")
  else()
    # The whole program in one process: starting a program (its libraries, Qt) costs more than
    # most of its cases, so this is several times cheaper than one process per case.
    add_test(NAME ${name} COMMAND ${name}_tests)
    # A whole program under the sanitizers runs many times slower (the storage program's damage
    # tables alone take over ten minutes there).
    if(BRUMORA_SANITIZE OR BRUMORA_TSAN)
      set(program_timeout 10800)
    else()
      set(program_timeout 1800)
    endif()
    set_tests_properties(${name} PROPERTIES ${test_properties} TIMEOUT ${program_timeout})
  endif()
endfunction()

# brumora_bench(<name> LIBS <libs...>): a Google Benchmark program bench/<name>_bench.
function(brumora_bench name)
  cmake_parse_arguments(B "" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_bench ${srcs} ${B_SOURCES})
  target_link_libraries(${name}_bench PRIVATE ${B_LIBS} benchmark::benchmark)
  # bench/support's headers (what several benchmarks measure alike).
  target_include_directories(${name}_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  set_target_properties(${name}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every folder below `dir` that has a CMakeLists.txt, in a stable order.
function(brumora_add_subfolders dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d ${l} DIRECTORY)
    add_subdirectory(${dir}/${d} ${CMAKE_CURRENT_BINARY_DIR}/${d})
  endforeach()
endfunction()

# The layers of app/, lowest first: a module may include its own layer and those below it, never
# one above (a lower layer that must tell a higher one of something announces it; see
# storage/store_changes.h). The tutorial's registry sits below the screens, its practice games
# above the screens they open. The board (sheet, stones, arrows, boards, scoreboard, shot dialog)
# sits below every screen area that shows it; so do the openers through which one area opens
# another (openers) and the sign-in pieces (sign_in). A folder takes the rank of the longest entry its path starts with;
# a new top folder must be given a rank here.
set(BRUMORA_LAYERS
  json=0 l10n=0 platform=0
  models=1 sheet=1
  storage=2 stats=2
  net=3 services=3 discipline=3
  ui=4 widgets=4 tutorial=4
  board=5 openers=5 sign_in=5
  screens=6
  tutorial/scenario=7 tutorial/sandbox=7 tutorial/launcher=7
  frame=8)

# The rank of `path` (relative to app/) in `out`, or -1 when no entry covers it.
function(brumora_layer_of path out)
  set(best -1)
  set(best_length 0)
  foreach(entry ${BRUMORA_LAYERS})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 rank)
    string(LENGTH "${prefix}" length)
    if((path STREQUAL prefix OR path MATCHES "^${prefix}/") AND length GREATER best_length)
      set(best ${rank})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Fails the configuration when a source of the module in the current folder includes a header
# of a higher layer.
function(brumora_check_layers sources)
  file(RELATIVE_PATH folder ${BRUMORA_APP_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  brumora_layer_of("${folder}" own)
  if(own EQUAL -1)
    message(FATAL_ERROR "app/${folder} has no layer: give its top folder a rank in BRUMORA_LAYERS")
  endif()
  set(wrong "")
  foreach(src ${sources})
    file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" top "${header}")
      if(NOT IS_DIRECTORY ${BRUMORA_APP_DIR}/${top})
        continue()
      endif()
      brumora_layer_of("${header}" rank)
      if(rank GREATER own)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${src})
        string(APPEND wrong "\n  ${shown} includes ${header} (layer ${rank} above ${own})")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "Includes that point to a higher layer:${wrong}")
  endif()
  brumora_screen_area_violations(${BRUMORA_APP_DIR} "${folder}" "${sources}" crossing)
  if(crossing)
    message(FATAL_ERROR "Includes from one screen area into another:${crossing}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/screen_areas.cmake)

# The same check at build time, over every source of the screen areas: an include added after the
# last configuration fails the build, naming the include.
file(GLOB_RECURSE brumora_screen_sources CONFIGURE_DEPENDS
  ${BRUMORA_APP_DIR}/screens/*.h ${BRUMORA_APP_DIR}/screens/*.cpp)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/screen_areas.stamp
  COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${BRUMORA_APP_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/screen_areas.stamp
          -P ${CMAKE_CURRENT_LIST_DIR}/screen_areas.cmake
  DEPENDS ${brumora_screen_sources} ${CMAKE_CURRENT_LIST_DIR}/screen_areas.cmake
  COMMENT "Checking that no screen area includes another"
  VERBATIM)
add_custom_target(brumora_screen_areas DEPENDS ${CMAKE_BINARY_DIR}/screen_areas.stamp)
