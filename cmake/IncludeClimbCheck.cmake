# Run by the structure check that no include climbs out of its folder (see DokarscanProbes.cmake):
#   cmake -DROOT=<checkout> -DFOLDERS=<folder|...> -P IncludeClimbCheck.cmake
# A quoted include is looked up beside the including file before any include root, so
# "../pages/PageStrip.h" or "tree/DocTree.h" reaches a header of another folder, and of another
# layer, without the target linking it: the feature order would hold only for includes
# written by their path from src/. Refused, in every C and C++ file under the folders:
#   - an include whose name climbs ("../" or an absolute path), quoted or angled;
#   - a quoted include that resolves beside the including file to a file in another folder
#     (a subfolder, or through a link).
# Fails with every such include named, file by file.
string(REPLACE "|" ";" _folders "${FOLDERS}")
set(_offences)
foreach(_folder IN LISTS _folders)
  if(NOT IS_DIRECTORY "${ROOT}/${_folder}")
    message(FATAL_ERROR "No folder ${ROOT}/${_folder} to check.")
  endif()
  file(GLOB_RECURSE _files LIST_DIRECTORIES false
    "${ROOT}/${_folder}/*.h" "${ROOT}/${_folder}/*.hpp" "${ROOT}/${_folder}/*.inl"
    "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.cc" "${ROOT}/${_folder}/*.cxx"
    "${ROOT}/${_folder}/*.c")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(_dir "${_file}" DIRECTORY)
    get_filename_component(_home "${_dir}" REALPATH)
    file(RELATIVE_PATH _shown "${ROOT}" "${_file}")
    foreach(_line IN LISTS _lines)
      if(NOT _line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
        continue()
      endif()
      set(_quote "${CMAKE_MATCH_1}")
      set(_name "${CMAKE_MATCH_2}")
      if(_quote STREQUAL "<")
        set(_written "<${_name}>")
      else()
        set(_written "\"${_name}\"")
      endif()
      if(_name MATCHES "(^|/)\\.\\.(/|$)" OR _name MATCHES "^/")
        list(APPEND _offences "${_shown}: #include ${_written} climbs out of its folder")
      elseif(_quote STREQUAL "\"" AND EXISTS "${_dir}/${_name}" AND NOT IS_DIRECTORY "${_dir}/${_name}")
        get_filename_component(_found "${_dir}/${_name}" REALPATH)
        get_filename_component(_found_dir "${_found}" DIRECTORY)
        if(NOT _found_dir STREQUAL _home)
          file(RELATIVE_PATH _where "${ROOT}" "${_found}")
          list(APPEND _offences
            "${_shown}: #include \"${_name}\" is found beside it, in another folder (${_where})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(_offences)
  list(LENGTH _offences _count)
  list(JOIN _offences "\n  " _text)
  message(FATAL_ERROR "${_count} include(s) reach out of their folder; include a header by its "
    "path from its include root instead:\n  ${_text}")
endif()
string(REPLACE "|" ", " _shown_folders "${FOLDERS}")
message(STATUS "No include under ${_shown_folders} climbs out of its folder.")
