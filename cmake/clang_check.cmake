# The fuzz build compiles only what its targets link. So that a construct clang refuses anywhere
# in the application fails that build too, `app_clang_check` reads every other source of the
# application's modules with clang, without making code (scripts/syntax-only.sh), sharing one
# precompiled header (app/precompiled/gui.h): with the definitions of every module at once, the
# external libraries' headers they use, and moc run for the classes sources declare themselves.
# Called once the fuzz targets are defined.
function(brumora_clang_check)
  get_property(modules GLOBAL PROPERTY BRUMORA_MODULES)
  # What the fuzz targets compile, modules and single sources, clang has read already.
  get_property(pending GLOBAL PROPERTY BRUMORA_FUZZ_TARGETS)
  set(compiled)
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen OR NOT TARGET ${target})
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    brumora_source_paths(paths ${target})
    list(APPEND compiled ${paths})
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(sources ${BRUMORA_APP_DIR}/app_entry.cpp)
  set(definitions)
  set(libraries)
  foreach(module ${modules})
    get_target_property(module_sources ${module} SOURCES)
    # Read as the module is built: sources its unity build groups are read
    # BRUMORA_UNITY_APP_BATCH to a unit (one precompiled header load and one parse of the
    # module's headers each), the others alone.
    get_target_property(module_unity ${module} UNITY_BUILD)
    set(grouped 0)
    foreach(source ${module_sources})
      # Generated sources (resources) are made by their module only.
      if(source IN_LIST compiled)
        continue()
      elseif(source MATCHES "^${BRUMORA_APP_DIR}/.*\\.cpp$")
        list(APPEND sources ${source})
        get_source_file_property(alone ${source} TARGET_DIRECTORY ${module}
                                 SKIP_UNITY_BUILD_INCLUSION)
        if(module_unity AND NOT alone)
          math(EXPR unit "${grouped} / ${BRUMORA_UNITY_APP_BATCH}")
          set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${module}_${unit})
          math(EXPR grouped "${grouped} + 1")
        endif()
        # A source's own definitions (the storage tables' leave to compile the list cache) go
        # with it.
        get_source_file_property(source_definitions ${source} TARGET_DIRECTORY ${module}
                                 COMPILE_DEFINITIONS)
        if(source_definitions)
          set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS "${source_definitions}")
        endif()
      elseif(source MATCHES "\\.h$")
        # The code moc makes of a header is Qt's; made for every module at once, it would also
        # put classes of areas that never meet into one unit.
        set_source_files_properties(${source} PROPERTIES SKIP_AUTOMOC ON)
      endif()
    endforeach()
    get_target_property(module_definitions ${module} COMPILE_DEFINITIONS)
    if(module_definitions)
      list(APPEND definitions ${module_definitions})
    endif()
    get_target_property(module_libraries ${module} LINK_LIBRARIES)
    foreach(library ${module_libraries})
      if(NOT library MATCHES "^brumora_")
        list(APPEND libraries ${library})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES definitions)
  list(REMOVE_DUPLICATES libraries)
  add_library(app_clang_check OBJECT EXCLUDE_FROM_ALL ${sources})
  target_include_directories(app_clang_check PRIVATE ${BRUMORA_APP_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(app_clang_check PRIVATE ${definitions})
  target_link_libraries(app_clang_check PRIVATE ${libraries})
  target_precompile_headers(app_clang_check PRIVATE ${BRUMORA_APP_DIR}/precompiled/gui.h)
  set_target_properties(app_clang_check PROPERTIES
    CXX_COMPILER_LAUNCHER "sh;${CMAKE_SOURCE_DIR}/scripts/syntax-only.sh"
    UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
