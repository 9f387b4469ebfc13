dokarscan_add_gtest(NAME casestore_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaseStoreTest.cpp
  LIBS dokarscan_control_core
  LABELS casestore)
