# What the one-definition check's link said, judged (cmake/odr_check.cmake): `out` is every line
# that names a clash. gcc 12 also reports the frames of an inline or template coroutine (types it
# names "<function>.Frame" and lays out in each translation unit by itself) as differing between
# units; those are the compiler's own types, not ours, and are left out.
function(brumora_odr_clashes text out)
  string(REPLACE "\n" ";" lines "${text}")
  set(clashes "")
  foreach(line ${lines})
    if(line MATCHES "violates the C\\+\\+ One Definition Rule" AND NOT line MATCHES "\\.Frame[^ ]* violates")
      string(APPEND clashes "\n  ${line}")
    endif()
  endforeach()
  set(${out} "${clashes}" PARENT_SCOPE)
endfunction()

# Script mode: cmake -DLOG=<the link's output> -P odr_verdict.cmake fails on any clash.
if(CMAKE_SCRIPT_MODE_FILE AND LOG)
  file(READ ${LOG} said)
  brumora_odr_clashes("${said}" clashes)
  if(clashes)
    message(FATAL_ERROR "Names defined differently in two translation units:${clashes}")
  endif()
  if(NOT said MATCHES "brumora_odr_check")
    message(FATAL_ERROR "The one-definition check was not linked: ${LOG}")
  endif()
endif()
