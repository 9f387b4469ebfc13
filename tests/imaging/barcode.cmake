dokarscan_add_gtest(NAME barcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BarcodeTestPages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodeFixturesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodeReadRateTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodesFinderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodeReaderTest.cpp
  LIBS dokarscan_imaging
  LABELS barcode)
