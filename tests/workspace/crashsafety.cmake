# Crash points: operations killed before each file-changing call, the store checked after.
dokarscan_add_gtest(NAME crashsafety_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash/CrashSafetyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/crash/FileCallCounter.cpp
          ${CMAKE_SOURCE_DIR}/tests/imaging/BarcodeTestPages.cpp
  LIBS dokarscan_workspace_core fakeserver_services fakeserver_lib ${CMAKE_DL_LIBS}
  LABELS crashsafety)
target_include_directories(crashsafety_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/imaging)
# The C library's file calls defined in the test must be the ones every library reaches.
set_target_properties(crashsafety_test PROPERTIES ENABLE_EXPORTS ON)
