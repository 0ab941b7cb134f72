# Sources are collected per area so that adding a file never means editing a list.
function(velmora_collect_sources out_var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.c)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# Test sources compile eight to a unit: each spends most of its time in
# the same test framework and engine headers, so a unit of eight costs a third of eight
# apart. Names at file scope must therefore differ between test files (an anonymous
# namespace is shared within the unit). Line tables are all the sanitizers' reports
# need from them.
function(velmora_compile_sources_together target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()
