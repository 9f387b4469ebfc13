# The case check of the started form against the loopback back office and its tables.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME check_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormCheckTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS check)
target_compile_definitions(check_form_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")

# Clicks made through a real X server (Xvfb) while a transfer fits and checks.
dokarscan_add_gtest(NAME check_busy_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BusyInputTest.cpp
  LIBS dokarscan_form dokarscan_xserver_harness fakeserver_services fakeserver_lib Qt6::Test
  LABELS check upload)
target_compile_definitions(check_busy_input_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
