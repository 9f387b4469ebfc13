# The result dialog of a case that failed a form-setting rule, against the loopback back office.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME formcheck_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormCheckHelpTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS formcheck)
target_compile_definitions(formcheck_form_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
