dokarscan_add_gtest(NAME barcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BarcodeTestPages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodeFixturesTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BarcodesFinderTest.cpp
  LIBS dokarscan_imaging
  LABELS barcode)
