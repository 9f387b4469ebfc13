# Run by a structure test (see DokarscanProbes.cmake):
#   cmake -DCHECK=<IncludeClimbCheck.cmake> -DWORK=<folder> -P IncludeClimbPlanted.cmake
# Plants includes that reach out of their folder in a small tree of its own and passes only when
# the check fails naming each of them and none of the includes that stay in their folder, so the
# check on the real tree is known to see what it must.
file(REMOVE_RECURSE "${WORK}")
function(plant path text)
  file(WRITE "${WORK}/src/${path}" "${text}\n")
endfunction()
plant(workspace/pages/PageStrip.h "#pragma once")
plant(workspace/tree/DocTree.h "#pragma once")
plant(imaging/Page.h "#pragma once")
# A tree file reaching the thumbnail strip, a layer above it.
plant(workspace/tree/TreeClimbs.cpp "#include \"../pages/PageStrip.h\"")
# The store reaching the workspace, two folders up.
plant(control/store/StoreClimbs.cpp "#include \"../../workspace/tree/DocTree.h\"")
plant(form/FormClimbsAngled.cpp "#  include <../imaging/Page.h>")
plant(form/FormAbsolute.cpp "#include \"/usr/include/stdio.h\"")
# Found beside the file, in a subfolder of its own folder.
plant(workspace/WorkspaceSubfolder.cpp "#include \"tree/DocTree.h\"")
# Found beside the file through a link to another folder.
file(MAKE_DIRECTORY "${WORK}/src/control/link")
file(CREATE_LINK "${WORK}/src/workspace/tree/DocTree.h" "${WORK}/src/control/link/DocTree.h" SYMBOLIC)
plant(control/link/LinkedBeside.cpp "#include \"DocTree.h\"")
# What stays in its folder: a header beside it, headers by their path from the root.
plant(workspace/tree/TreeStays.cpp
  "#include \"DocTree.h\"\n#include \"workspace/pages/PageStrip.h\"\n#include <vector>")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -DFOLDERS=src -P "${CHECK}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(_rc EQUAL 0)
  message(FATAL_ERROR "The check passes a tree with planted includes out of their folders:\n${_out}")
endif()
foreach(_planted IN ITEMS workspace/tree/TreeClimbs.cpp control/store/StoreClimbs.cpp
    form/FormClimbsAngled.cpp form/FormAbsolute.cpp workspace/WorkspaceSubfolder.cpp
    control/link/LinkedBeside.cpp)
  string(FIND "${_out}" "src/${_planted}:" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "The check does not name src/${_planted}:\n${_out}")
  endif()
endforeach()
string(FIND "${_out}" "TreeStays" _at)
if(NOT _at EQUAL -1)
  message(FATAL_ERROR "The check refuses includes that stay in their folder:\n${_out}")
endif()
message(STATUS "The check names every planted include and nothing else.")
