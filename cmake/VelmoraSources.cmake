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
  velmora_keep_line_tables_only(${target})
endfunction()

# The sanitized build of a program that is run rather than stepped through (tests, fuzz
# targets, seed tools, benchmarks) keeps only what a sanitizer's report names: a
# function, a file and a line.
function(velmora_keep_line_tables_only target)
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

# Headers that nearly every source of a target includes (the standard library's, the
# engine's own object, GoogleTest), parsed once per target instead of once per unit: a
# unit of the engine then compiles in two thirds of its time, a test unit or a small
# benchmark in less. GCC only: it takes a precompiled header where the command line
# adds definitions or folders that the header does not use (and parses the header
# itself where it cannot), so that targets of nearly the same flags share one. Clang
# refuses such a header outright; its builds (tools/fuzz.sh) parse the headers as before.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VELMORA_PRECOMPILE_HEADERS_DEFAULT ON)
else()
  set(VELMORA_PRECOMPILE_HEADERS_DEFAULT OFF)
endif()
option(VELMORA_PRECOMPILE_HEADERS "Precompile the headers most sources include (GCC)"
  ${VELMORA_PRECOMPILE_HEADERS_DEFAULT})
set(VELMORA_COMMON_STANDARD_HEADERS <algorithm> <cstddef> <cstdint> <cstdio> <cstring> <functional> <map>
  <memory> <string> <utility> <vector>)

#   velmora_precompile_headers(<target> <header>...)
# precompiles the common standard headers and the given ones (paths from the project's
# folder) for the target's sources.
function(velmora_precompile_headers target)
  if(NOT VELMORA_PRECOMPILE_HEADERS)
    return()
  endif()
  set(headers "")
  foreach(header IN LISTS VELMORA_COMMON_STANDARD_HEADERS ARGN)
    if(NOT header MATCHES "^<")
      set(header ${PROJECT_SOURCE_DIR}/${header})
    endif()
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

#   velmora_share_precompiled_headers(<target> <from>)
# gives the target the headers precompiled for <from>, a target of the same flags but
# for definitions and folders that the headers do not use. The target must define all
# that <from> defines: GCC passes over a header made under a definition that the
# target lacks (-Winvalid-pch says so), and parses the headers again.
function(velmora_share_precompiled_headers target from)
  if(VELMORA_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
