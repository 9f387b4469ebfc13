# Receiving cases and settings: case download and restore, settings archives,
# print log, and the start-up in "DSCAN" and "ESCAN" against the loopback back
# office over HTTPS and vsftpd. One ctest entry per scenario, so they run side
# by side.
include(GoogleTest)
add_executable(download_test
  ${CMAKE_CURRENT_LIST_DIR}/CaseRestoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CaseDownloadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsArchivesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DownloadStartupTest.cpp)
target_link_libraries(download_test PRIVATE dokarscan_control_core fakeserver_services fakeserver_lib
  dokarscan_vsftpd_harness dokarscan_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(download_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
gtest_discover_tests(download_test
  TEST_PREFIX "download."
  DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS download
             ENVIRONMENT "DOKARSCAN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen")
