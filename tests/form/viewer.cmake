# The viewer area of the form: layout, tools, write-back and wheel.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME viewer_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormViewersTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS viewer)
