# The case check of the started form against the loopback back office and its tables.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME check_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormCheckTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS check)
target_compile_definitions(check_form_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
