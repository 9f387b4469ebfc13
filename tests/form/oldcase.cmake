# The old-case dialog and the take-over of a started control in "ESCAN", against
# the loopback back office.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME oldcase_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormOldCaseTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS oldcase)
