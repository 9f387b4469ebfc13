# Crash points: operations killed before each file-changing call, the store checked after.
# One ctest entry per scenario, so they run side by side.
include(GoogleTest)
add_executable(crashsafety_test
  ${CMAKE_CURRENT_LIST_DIR}/crash/CrashSafetyTest.cpp ${CMAKE_CURRENT_LIST_DIR}/crash/CrashScenariosTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash/CrashMovesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/crash/CrashClassificationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash/CrashDiskFullTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash/FileCallCounter.cpp ${CMAKE_CURRENT_LIST_DIR}/crash/BackOfficeProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crash/ChildProcess.cpp
  ${CMAKE_SOURCE_DIR}/tests/imaging/BarcodeTestPages.cpp)
target_link_libraries(crashsafety_test PRIVATE dokarscan_workspace_core fakeserver_services fakeserver_lib
  ${CMAKE_DL_LIBS} dokarscan_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
target_include_directories(crashsafety_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/imaging)
# The C library's file calls defined in the test must be the ones every library reaches.
set_target_properties(crashsafety_test PROPERTIES ENABLE_EXPORTS ON)
# A scenario forks a process per crash point and may take minutes on a loaded machine
# under the sanitizers; a child that hangs fails its point after five minutes instead,
# with its stacks in the message.
gtest_discover_tests(crashsafety_test
  TEST_PREFIX "crashsafety."
  DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS crashsafety
             TIMEOUT 1800
             ENVIRONMENT "DOKARSCAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen")
