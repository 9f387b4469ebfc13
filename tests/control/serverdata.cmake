dokarscan_add_gtest(NAME serverdata_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServerTableTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerParametersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScannerSettingsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerClockTest.cpp
  LIBS dokarscan_control_core
  LABELS serverdata)

# The start-up's reads against the demo back office on loopback HTTPS.
dokarscan_add_gtest(NAME serverdata_reads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServerReadsTest.cpp
  LIBS dokarscan_control_core fakeserver_services fakeserver_lib
  LABELS serverdata)
target_compile_definitions(serverdata_reads_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")
