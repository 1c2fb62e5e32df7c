# Source lists are globbed per folder, so adding a unit means adding its two files, nothing else.
function(sorvane_glob out)
  set(_files)
  foreach(dir IN LISTS ARGN)
    file(GLOB _found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND _files ${_found})
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
