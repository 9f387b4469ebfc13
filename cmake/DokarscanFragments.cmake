include_guard(GLOBAL)

# Each folder under tests/ and bench/ includes every *.cmake fragment it holds, so that areas
# can add their suites without editing a shared list.
macro(dokarscan_include_fragments)
  file(GLOB _frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _frags)
  foreach(_f IN LISTS _frags)
    include(${_f})
  endforeach()
endmacro()
