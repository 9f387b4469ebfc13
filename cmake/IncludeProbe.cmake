# Run by a structure probe (see DokarscanProbes.cmake):
#   cmake -DCXX=<compiler> -DLOWER=<dirs|...> -DUPPER=<dirs|...> -DALLOWED=<header>
#         -DFORBIDDEN=<header> -DWORK=<folder> -P IncludeProbe.cmake
# Passes only when the forbidden include is not found against LOWER's roots while the rest of
# the source compiles there, and the whole source compiles against UPPER's roots.
string(REPLACE "|" ";" _lower "${LOWER}")
string(REPLACE "|" ";" _upper "${UPPER}")
# The compiler's own folder as an -I would come before its C++ headers and break them.
list(REMOVE_ITEM _lower /usr/include)
list(REMOVE_ITEM _upper /usr/include)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/allowed.cpp" "#include \"${ALLOWED}\"\n")
file(WRITE "${WORK}/forbidden.cpp" "#include \"${ALLOWED}\"\n#include \"${FORBIDDEN}\"\n")

function(probe_compile source roots out_ok out_text)
  set(_flags)
  foreach(_d IN LISTS roots)
    list(APPEND _flags "-I${_d}")
  endforeach()
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only ${_flags} "${source}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_rc EQUAL 0)
    set(${out_ok} TRUE PARENT_SCOPE)
  else()
    set(${out_ok} FALSE PARENT_SCOPE)
  endif()
  set(${out_text} "${_out}" PARENT_SCOPE)
endfunction()

probe_compile("${WORK}/allowed.cpp" "${_lower}" _ok _text)
if(NOT _ok)
  message(FATAL_ERROR "The probe without ${FORBIDDEN} does not compile, so it proves nothing:\n${_text}")
endif()
probe_compile("${WORK}/forbidden.cpp" "${_upper}" _ok _text)
if(NOT _ok)
  message(FATAL_ERROR "The probe does not compile even where ${FORBIDDEN} is allowed:\n${_text}")
endif()
probe_compile("${WORK}/forbidden.cpp" "${_lower}" _ok _text)
if(_ok)
  message(FATAL_ERROR "${FORBIDDEN} is reachable where the order forbids it.")
endif()
string(FIND "${_text}" "${FORBIDDEN}" _named)
if(_named EQUAL -1 OR NOT _text MATCHES "No such file or directory|file not found")
  message(FATAL_ERROR "The probe fails, but not because ${FORBIDDEN} is out of reach:\n${_text}")
endif()
message(STATUS "${FORBIDDEN} is out of reach, as the order asks.")
