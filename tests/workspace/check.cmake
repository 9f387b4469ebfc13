# The case check: rules, document rules, anchor fitting and results.
dokarscan_add_gtest(NAME check_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/check/CheckRulesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/check/CheckResultFilesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/check/CaseCheckTest.cpp ${CMAKE_CURRENT_LIST_DIR}/check/UploadAnchorsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/check/BlackPixelTableTest.cpp
  LIBS dokarscan_workspace_core
  LABELS check)
target_include_directories(check_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/check)
