# The one-definition check (cmake/odr_check.cmake) fails on a planted clash: two translation units
# that each define brumora::Planted, one with five fields and one with one, both used, as two
# modules could. Its twin, where both define the same type, links. Script mode:
# cmake -DCXX=<compiler> -DCOMPILE_FLAGS=<list> -DLINK_FLAGS=<list> -DVERDICT=<cmake/odr_verdict.cmake>
#   -DWORK_DIR=<folder> -P odr_clash_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(five "#include <string>\n#include <vector>\nnamespace brumora {\nstruct Planted {\n  std::vector<std::string> teams;\n  std::vector<int> pairs;\n  std::string current;\n  int accent = 0;\n  std::string title;\n};\n}\n")
set(one "#include <string>\nnamespace brumora {\nstruct Planted {\n  std::string name;\n};\n}\n")
set(use_a "brumora::Planted makeA() { return brumora::Planted{}; }\n")
set(use_b "brumora::Planted makeB() { return brumora::Planted{}; }\n")

# Compiles `first` and `second` as two units and links them as the check does; `result` is the
# link's exit code, `output` what it said.
function(link_pair name first second result output)
  file(WRITE ${WORK_DIR}/${name}_a.cpp "${first}${use_a}")
  file(WRITE ${WORK_DIR}/${name}_b.cpp "${second}${use_b}")
  foreach(unit a b)
    execute_process(COMMAND ${CXX} -std=c++20 -fPIC ${COMPILE_FLAGS} -c ${name}_${unit}.cpp -o ${name}_${unit}.o
                    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE compiled ERROR_VARIABLE said)
    if(NOT compiled EQUAL 0)
      message(FATAL_ERROR "the planted units do not compile: ${said}")
    endif()
  endforeach()
  execute_process(COMMAND ${CXX} -shared -fPIC -fuse-ld=gold ${LINK_FLAGS} ${name}_a.o ${name}_b.o -o lib${name}.so
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE linked OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${linked} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

include(${VERDICT})
link_pair(same "${five}" "${five}" result output)
brumora_odr_clashes("${output}" clashes)
if(NOT result EQUAL 0 OR clashes)
  message(FATAL_ERROR "two units defining one type alike do not pass the check:\n${output}")
endif()
link_pair(clash "${five}" "${one}" result output)
brumora_odr_clashes("${output}" clashes)
if(NOT clashes MATCHES "Planted")
  message(FATAL_ERROR "a type defined differently in two units passed the check:\n${output}")
endif()
