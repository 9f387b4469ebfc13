# Scanner layer, scan commands, per-page pipeline and filing.
if(TARGET dokarscan_twain)
  dokarscan_add_gtest(NAME twain_scanner_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/platform/twain/TScannerTest.cpp
    LIBS dokarscan_twain
    LABELS scanning)
endif()
