# Sources are collected per area so that adding a file never means editing a list.
function(velmora_collect_sources out_var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.c)
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()
