include_guard(GLOBAL)

# dokarscan_include_probe(<name> LOWER <target> UPPER <target> ALLOWED <header> FORBIDDEN <header>)
# Records a structure probe: a source that includes <FORBIDDEN> must not compile against the
# include roots of <LOWER>, for the reason that the header is not found there. So that the
# probe fails for that reason alone, it also checks that the source compiles without that
# line (<ALLOWED>, a header of <LOWER>, stays) and that it compiles whole against the roots
# of <UPPER>, a target that sees both. The suites register the recorded probes as tests
# (dokarscan_add_include_probes), labelled "structure".
function(dokarscan_include_probe name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "LOWER;UPPER;ALLOWED;FORBIDDEN" "")
  foreach(_h IN ITEMS ${_arg_ALLOWED} ${_arg_FORBIDDEN})
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${_h}")
      message(FATAL_ERROR "dokarscan_include_probe(${name}): no src/${_h}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY DOKARSCAN_INCLUDE_PROBES
    "${name}|${_arg_LOWER}|${_arg_UPPER}|${_arg_ALLOWED}|${_arg_FORBIDDEN}")
endfunction()

function(dokarscan_add_include_probes)
  get_property(_probes GLOBAL PROPERTY DOKARSCAN_INCLUDE_PROBES)
  foreach(_p IN LISTS _probes)
    string(REPLACE "|" ";" _f "${_p}")
    list(GET _f 0 _name)
    list(GET _f 1 _lower)
    list(GET _f 2 _upper)
    list(GET _f 3 _allowed)
    list(GET _f 4 _forbidden)
    add_test(NAME probe_${_name} COMMAND ${CMAKE_COMMAND}
      -DCXX=${CMAKE_CXX_COMPILER}
      "-DLOWER=$<JOIN:$<TARGET_PROPERTY:${_lower},INCLUDE_DIRECTORIES>,|>"
      "-DUPPER=$<JOIN:$<TARGET_PROPERTY:${_upper},INCLUDE_DIRECTORIES>,|>"
      -DALLOWED=${_allowed} -DFORBIDDEN=${_forbidden}
      -DWORK=${PROJECT_BINARY_DIR}/include_probes/${_name}
      -P ${PROJECT_SOURCE_DIR}/cmake/IncludeProbe.cmake)
    set_tests_properties(probe_${_name} PROPERTIES LABELS structure)
  endforeach()
  # No include climbs out of its folder: a quoted include is looked up beside its file first,
  # where the include roots do not guard the order. The planted tree shows the check sees it.
  add_test(NAME structure_includes_stay_in_their_folder COMMAND ${CMAKE_COMMAND}
    -DROOT=${PROJECT_SOURCE_DIR} "-DFOLDERS=src|host|tools|tests|bench"
    -P ${PROJECT_SOURCE_DIR}/cmake/IncludeClimbCheck.cmake)
  add_test(NAME structure_include_climbs_planted_are_refused COMMAND ${CMAKE_COMMAND}
    -DCHECK=${PROJECT_SOURCE_DIR}/cmake/IncludeClimbCheck.cmake
    -DWORK=${PROJECT_BINARY_DIR}/include_climbs_planted
    -P ${PROJECT_SOURCE_DIR}/cmake/IncludeClimbPlanted.cmake)
  set_tests_properties(structure_includes_stay_in_their_folder structure_include_climbs_planted_are_refused
    PROPERTIES LABELS structure)
endfunction()
