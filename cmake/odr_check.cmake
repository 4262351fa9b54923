# The one-definition check (BRUMORA_ODR_CHECK, `make odr-check`): two different types, or an inline
# function with two bodies, under one name in different translation units make a program whose
# behaviour depends on which copy the linker keeps, and no ordinary link notices. Here every object
# carries the compiler's intermediate code, and one link-time-optimised link of every module of the
# application and every helper library of the tests reads every type they define, and reports each
# such clash; scripts/odr_check.sh fails on any (cmake/odr_verdict.cmake). The link codegens at
# -O0: only the check is wanted from it.
set(BRUMORA_ODR_COMPILE_FLAGS -flto=auto)
set(BRUMORA_ODR_LINK_FLAGS -flto=auto -O0 -Wodr -Wlto-type-mismatch)

# Every target of `dir` and the folders below it.
function(brumora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    brumora_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(brumora_add_odr_check)
  get_property(modules GLOBAL PROPERTY BRUMORA_MODULES)
  brumora_targets_below(${CMAKE_SOURCE_DIR}/tests test_targets)
  set(archives ${modules})
  set(objects "")
  foreach(target ${test_targets})
    get_target_property(type ${target} TYPE)
    # The precompiled headers' owners hold no code; the mains would be two definitions of `main`;
    # the fuzz targets' stand-ins compile sources of the application over again, for a program of
    # their own.
    if(target MATCHES "_pch_|_main$|fuzz")
      continue()
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives ${target})
    elseif(type STREQUAL "OBJECT_LIBRARY")
      list(APPEND objects $<TARGET_OBJECTS:${target}>)
    endif()
  endforeach()
  add_library(brumora_odr_check SHARED ${CMAKE_SOURCE_DIR}/cmake/odr_check.cpp ${objects})
  # Every object of every archive, whether anything asks for it or not. The libraries they call
  # (Qt, the test frameworks) stay undefined: a shared library may leave them so.
  set(files "")
  foreach(archive ${archives})
    list(APPEND files $<TARGET_FILE:${archive}>)
  endforeach()
  add_dependencies(brumora_odr_check ${archives})
  target_link_libraries(brumora_odr_check PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive)
  # Helpers of different test programs may each define the same small function: only the types
  # are judged here.
  target_link_options(brumora_odr_check PRIVATE ${BRUMORA_ODR_LINK_FLAGS} -Wl,--allow-multiple-definition)
endfunction()
