# Sources are collected per area so that adding a file never means editing a list.
function(velmora_collect_sources out_var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.c)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# Sources compile up to eight to a unit: each spends most of its time in the same
# standard, Boost and engine headers, so a unit of eight costs a third of eight apart.
# A unit takes files of one folder only, so names at file scope (an anonymous namespace
# is shared within the unit) must differ between the files of a folder; a new file
# shifts only the units of its own folder.
function(velmora_compile_in_units target)
  get_target_property(sources ${target} SOURCES)
  set(folders "")
  foreach(source IN LISTS sources)
    get_source_file_property(skipped ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skipped)
      continue()
    endif()
    get_filename_component(folder ${source} DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR unit "${count_${key}} / 8")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${key}_${unit}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Tests compile eight to a unit whatever their folder, so names at file scope must
# differ between all the test files of a program; line tables are all the sanitizers'
# reports need from them.
function(velmora_compile_sources_together target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()
