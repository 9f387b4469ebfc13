dokarscan_add_gtest(NAME casestore_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaseStoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FormIdentifiersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DocOperationsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CaseCountsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/StoreRecoveryTest.cpp
  LIBS dokarscan_control_core
  LABELS casestore)
