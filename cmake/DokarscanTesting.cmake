# dokarscan_add_gtest(NAME <name> SOURCES <files...> [LIBS <libs...>] LABELS <labels...>
#                     [ENV <VAR=value...>])
# One GoogleTest executable, registered with CTest as one test carrying the labels.
find_package(GTest REQUIRED)

function(dokarscan_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} dokarscan_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}"
    ENVIRONMENT "DOKARSCAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

# Each folder under tests/ includes every *.cmake fragment it holds, so that areas
# can add their suites without editing a shared list.
macro(dokarscan_include_fragments)
  file(GLOB _frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _frags)
  foreach(_f IN LISTS _frags)
    include(${_f})
  endforeach()
endmacro()
