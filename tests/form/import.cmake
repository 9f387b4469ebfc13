# File import, attachments and the add-credit choice through a started control,
# and the scanner settings dialog's round trip through ZEDidi.ini.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME import_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormImportTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanOptionsDialogTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/imaging/BarcodeTestPages.cpp
  LIBS dokarscan_form fakeserver_lib Qt6::Test
  LABELS import)
target_include_directories(import_form_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/imaging)
