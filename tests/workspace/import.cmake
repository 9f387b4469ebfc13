# File import, attachments, template upload and the scanner settings dialog.
dokarscan_add_gtest(NAME import_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FileImportTest.cpp ${CMAKE_SOURCE_DIR}/tests/imaging/BarcodeTestPages.cpp
  LIBS dokarscan_workspace_core
  LABELS import)
target_include_directories(import_file_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/imaging)

dokarscan_add_gtest(NAME import_attach_template_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AttachmentsTemplateTest.cpp
  LIBS dokarscan_workspace_core fakeserver_services fakeserver_lib
  LABELS import)
