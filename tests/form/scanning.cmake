find_package(Qt6 REQUIRED COMPONENTS Widgets)
dokarscan_add_gtest(NAME scanning_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormScanTest.cpp
  LIBS dokarscan_form Qt6::Widgets Qt6::Test
  LABELS scanning)
