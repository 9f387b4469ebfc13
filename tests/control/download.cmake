# Receiving cases and settings: case download and restore, settings archives,
# print log, and the start-up in "DSCAN" and "ESCAN" against the loopback back
# office over HTTPS and vsftpd.
dokarscan_add_gtest(NAME download_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaseRestoreTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CaseDownloadTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettingsArchivesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DownloadStartupTest.cpp
  LIBS dokarscan_control_core fakeserver_services fakeserver_lib dokarscan_vsftpd_harness
  LABELS download)
target_compile_definitions(download_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
