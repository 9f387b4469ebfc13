# Run by the "own_words" structure test:  cmake -DROOT=<checkout> -P OwnWordsCheck.cmake
# Comments say what the code does in this system's own words. Fails when a comment is a bare
# number that only a numbered list kept elsewhere explains (a number and a full stop, or a
# range such as 2-3 and a full stop, right after the comment mark), or when any checked file
# points at a text outside the code: a numbered part, section or subsystem, or "the" plus
# that text's short name.
#
# With -DSELF_TEST=<folder> it first plants each fault in a small tree of its own under that
# folder and fails unless the check catches every one and passes the clean lines.
cmake_minimum_required(VERSION 3.20)

set(_re_num "[0-9]+(-[0-9]+)?\\.([ ]|$)")
# The words are spelt with classes so that this file does not hold them itself.
set(_re_words "[Pp]art [0-9]+\\.[0-9]+|[Pp]iece-[0-9]|[Ss]ubsystem [0-9]|[Ss]teps? [0-9]|[Tt]he [Ss]pec([^a-z]|$)|[Tt]he Parts?([^A-Za-z]|$)")
set(_re_c "//[ ]*${_re_num}|/\\*[ ]*${_re_num}|${_re_words}")
set(_re_hash "#[ ]*${_re_num}|${_re_words}")

# Every text file of the checkout the project writes itself, by the comment mark it uses.
function(own_words_files root out_c out_hash out_text)
  set(_c)
  set(_hash)
  set(_text)
  foreach(_d IN ITEMS src tests bench host tools cmake scripts docs .ci)
    if(NOT IS_DIRECTORY "${root}/${_d}")
      continue()
    endif()
    file(GLOB_RECURSE _f LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${_d}/*.cpp" "${root}/${_d}/*.h")
    list(APPEND _c ${_f})
    file(GLOB_RECURSE _f LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${_d}/CMakeLists.txt"
      "${root}/${_d}/*.cmake" "${root}/${_d}/*.py" "${root}/${_d}/*.sh")
    list(APPEND _hash ${_f})
    file(GLOB_RECURSE _f LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${_d}/*.md")
    list(APPEND _text ${_f})
  endforeach()
  # Scripts without an extension.
  file(GLOB _f LIST_DIRECTORIES false RELATIVE "${root}" "${root}/scripts/*" "${root}/.ci/*")
  list(APPEND _hash ${_f})
  foreach(_f IN ITEMS CMakeLists.txt .clang-tidy .clang-format)
    if(EXISTS "${root}/${_f}")
      list(APPEND _hash ${_f})
    endif()
  endforeach()
  file(GLOB _f LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*.md")
  list(APPEND _text ${_f})
  list(FILTER _c EXCLUDE REGEX "^tests/fuzz/corpus/")
  list(REMOVE_DUPLICATES _hash)
  set(${out_c} ${_c} PARENT_SCOPE)
  set(${out_hash} ${_hash} PARENT_SCOPE)
  set(${out_text} ${_text} PARENT_SCOPE)
endfunction()

# The offending lines of a file, "file:line: text" each, appended to `report`. Characters
# that CMake's lists treat as their own stand in for themselves while the file is split.
function(own_words_report root file re report)
  file(READ "${root}/${file}" _text)
  string(REPLACE "\\" "<bs>" _text "${_text}")
  string(REPLACE "[" "<lb>" _text "${_text}")
  string(REPLACE "]" "<rb>" _text "${_text}")
  string(REPLACE ";" "<sc>" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_out "${${report}}")
  set(_n 0)
  foreach(_l IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    string(REPLACE "<bs>" "\\" _l "${_l}")
    string(REPLACE "<lb>" "[" _l "${_l}")
    string(REPLACE "<rb>" "]" _l "${_l}")
    string(REPLACE "<sc>" ";" _l "${_l}")
    if(_l MATCHES "${re}")
      string(STRIP "${_l}" _l)
      string(APPEND _out "  ${file}:${_n}: ${_l}\n")
    endif()
  endforeach()
  set(${report} "${_out}" PARENT_SCOPE)
endfunction()

# Every offending line of the checkout at `root`; empty when there is none.
function(own_words_findings root out)
  own_words_files("${root}" _c _hash _text)
  set(_found "")
  foreach(_kind IN ITEMS c hash text)
    if(_kind STREQUAL "c")
      set(_re "${_re_c}")
    elseif(_kind STREQUAL "hash")
      set(_re "${_re_hash}")
    else()
      set(_re "${_re_words}")
    endif()
    foreach(_f IN LISTS _${_kind})
      # A quick pass picks the files worth reading line by line.
      file(STRINGS "${root}/${_f}" _hits REGEX "${_re}" ENCODING UTF-8)
      if(_hits)
        own_words_report("${root}" "${_f}" "${_re}" _found)
      endif()
    endforeach()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST)
  # Each planted line alone in a file of its kind must be found; the clean ones never.
  set(_c "//")
  set(_h "#")
  set(_P "P")
  set(_s "s")
  set(_S "S")
  set(_planted
    "src/a.cpp|    ${_c} 2."
    "src/a.cpp|    ${_c} 2-3. What the node stands for."
    "src/a.h|/* 10. */"
    "tests/a.cpp|foo()  ${_c}14."
    "src/a.cpp|${_c} As ${_P}art 2.141 says."
    "src/a.cpp|${_c} see ${_P}iece-01"
    "src/CMakeLists.txt|${_h} ${_S}ubsystem 3: the store."
    "src/CMakeLists.txt|${_h} 4."
    "scripts/build|${_h} 1-2. Configure."
    "src/a.cpp|${_c} ${_S}tep 8 of the filing."
    "docs/A.md|What the ${_s}pec asks."
    "tests/a.cpp|${_c} the ${_P}art's two rules")
  set(_clean
    "src/a.cpp|${_c} 0.5 mm of margin, 2 pages, rules 4, 5 and 6 of the check."
    "src/a.cpp|${_c} ${_P}arts the mark does not cover stay, a special case, one step."
    "src/a.cpp|x = 2.5  ${_c} 90 degrees"
    "src/CMakeLists.txt|${_h} The store, 2 targets."
    "docs/A.md|1. Build the tree.")
  set(_n 0)
  foreach(_case IN LISTS _planted _clean)
    math(EXPR _n "${_n} + 1")
    string(FIND "${_case}" "|" _bar)
    string(SUBSTRING "${_case}" 0 ${_bar} _file)
    math(EXPR _bar "${_bar} + 1")
    string(SUBSTRING "${_case}" ${_bar} -1 _line)
    set(_root "${SELF_TEST}/case${_n}")
    file(REMOVE_RECURSE "${_root}")
    file(WRITE "${_root}/${_file}" "int kept = 0;\n${_line}\n")
    own_words_findings("${_root}" _found)
    list(FIND _clean "${_case}" _is_clean)
    if(_is_clean EQUAL -1 AND NOT _found)
      message(FATAL_ERROR "The check misses a planted fault in ${_file}: ${_line}")
    elseif(NOT _is_clean EQUAL -1 AND _found)
      message(FATAL_ERROR "The check refuses a clean line: ${_found}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${SELF_TEST}")
  message(STATUS "Each of the ${_n} planted lines is judged as it should be.")
endif()

own_words_findings("${ROOT}" _found)
if(_found)
  message(FATAL_ERROR "Comments that point at a text outside the code (say what the code does "
                      "and why, or name the stage):\n${_found}")
endif()
message(STATUS "Every comment speaks in the code's own words.")
