# Run by the structure test include_pairs_planted: plants two headers that include each
# other, a pair of sources that include each other's headers and a clean folder, and
# passes only when scripts/include-cycles --pairs names both pairs and leaves the rest.
# -DSCRIPT=<scripts/include-cycles> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
foreach(_d IN ITEMS src/a src/b host tools)
  file(MAKE_DIRECTORY "${WORK}/${_d}")
endforeach()
file(WRITE "${WORK}/src/a/Left.h" "#include \"a/Right.h\"\n")
file(WRITE "${WORK}/src/a/Right.h" "#pragma once\n#include \"a/Left.h\"\n")
file(WRITE "${WORK}/src/b/One.h" "#pragma once\n")
file(WRITE "${WORK}/src/b/One.cpp" "#include \"b/One.h\"\n#include \"b/Two.h\"\n")
file(WRITE "${WORK}/src/b/Two.h" "#pragma once\n")
file(WRITE "${WORK}/src/b/Two.cpp" "#include \"b/Two.h\"\n#include \"b/One.h\"\n")
execute_process(COMMAND "${SCRIPT}" --pairs "${WORK}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out)
if(NOT _rc EQUAL 1 OR NOT _out MATCHES "src/a/Left, src/a/Right" OR NOT _out MATCHES "src/b/One, src/b/Two")
  message(FATAL_ERROR "planted pairs not refused (exit ${_rc}):\n${_out}")
endif()
# Without the pairs, a header and its own source are one file: nothing to refuse.
file(WRITE "${WORK}/src/a/Left.h" "#pragma once\n")
file(WRITE "${WORK}/src/b/Two.cpp" "#include \"b/Two.h\"\n")
execute_process(COMMAND "${SCRIPT}" --pairs "${WORK}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "a clean tree was refused (exit ${_rc}):\n${_out}")
endif()
