# Every target runs moc (CMAKE_AUTOMOC), which costs each target a scan of its files and one more
# unit to compile (mocs_compilation.cpp: the moc code of its headers). Two parts of that cost buy
# nothing:
# - a target none of whose files declares a Qt object: moc is turned off for it;
# - the precompiled header in an empty moc unit (a target whose Qt objects are all declared in
#   sources, which include their moc files): loading it takes about two seconds. A unit with the
#   moc code of headers keeps it, being a second or so faster with it.
function(brumora_lean_moc_units dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    if(type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$" OR NOT automoc)
      continue()
    endif()
    # What moc would read: the target's files and, as it looks for a header beside each source,
    # every header in the sources' folders.
    brumora_source_paths(paths ${target})
    set(files)
    foreach(path ${paths})
      if(NOT EXISTS ${path})
        continue()
      endif()
      list(APPEND files ${path})
      if(path MATCHES "\\.cpp$")
        cmake_path(GET path PARENT_PATH folder)
        file(GLOB headers ${folder}/*.h)
        list(APPEND files ${headers})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(needs_moc FALSE)
    set(headers_need_moc FALSE)
    foreach(file ${files})
      file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
      if(hits)
        set(needs_moc TRUE)
        if(file MATCHES "\\.h$")
          set(headers_need_moc TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(NOT needs_moc)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    elseif(NOT headers_need_moc)
      # Only sources declare Qt objects and include their moc files: the moc unit is empty.
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    brumora_lean_moc_units(${subdir})
  endforeach()
endfunction()
