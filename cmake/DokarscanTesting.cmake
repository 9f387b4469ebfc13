# dokarscan_add_gtest(NAME <name> SOURCES <files...> [LIBS <libs...>] LABELS <labels...>
#                     [ENV <VAR=value...>])
# One GoogleTest executable, registered with CTest as one test carrying the labels.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
include(DokarscanFragments)

function(dokarscan_add_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} dokarscan_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}"
    ENVIRONMENT "DOKARSCAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen;${T_ENV}")
endfunction()

