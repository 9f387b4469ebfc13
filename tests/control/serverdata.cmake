dokarscan_add_gtest(NAME serverdata_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ServerTableTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerParametersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScannerSettingsTest.cpp
  LIBS dokarscan_control_core
  LABELS serverdata)
