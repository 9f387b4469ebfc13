include_guard(GLOBAL)

# dokarscan_include_root(<target> <folder under src/> [INTERFACE])
# Gives <target> an include root that holds only <folder>, so that its sources and the
# targets linking it write `#include "<folder>/X.h"` and nothing else under src/ is
# visible. A header of another layer is reachable only through target_link_libraries,
# so an include against the layer order fails to compile.
function(dokarscan_include_root target folder)
  string(REPLACE "/" "_" _key "${folder}")
  set(_root "${PROJECT_BINARY_DIR}/include_roots/${_key}")
  set(_link "${_root}/${folder}")
  if(NOT EXISTS "${_link}")
    get_filename_component(_parent "${_link}" DIRECTORY)
    file(MAKE_DIRECTORY "${_parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${_link}" SYMBOLIC)
  endif()
  set(_scope PUBLIC)
  if(ARGV2 STREQUAL "INTERFACE")
    set(_scope INTERFACE)
  endif()
  target_include_directories(${target} ${_scope} "${_root}")
endfunction()
