# Scanner layer, scan commands, per-page pipeline and filing.
if(TARGET dokarscan_twain)
  dokarscan_add_gtest(NAME twain_scanner_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/platform/twain/TScannerTest.cpp
    LIBS dokarscan_twain
    LABELS scanning)
endif()

if(TARGET dokarscan_workspace_core AND TARGET dokarscan_twain)
  dokarscan_add_gtest(NAME scanning_batch_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanBatchTest.cpp
    LIBS dokarscan_workspace_core
    LABELS scanning)
endif()

if(TARGET dokarscan_workspace_core)
  dokarscan_add_gtest(NAME scanning_filing_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageFilingTest.cpp
    LIBS dokarscan_workspace_core
    LABELS scanning)
endif()

if(TARGET dokarscan_workspace_core AND TARGET dokarscan_twain)
  dokarscan_add_gtest(NAME scanning_pipeline_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanPipelineTest.cpp
    LIBS dokarscan_workspace_core
    LABELS scanning)
endif()

if(TARGET dokarscan_workspace_core AND TARGET dokarscan_twain AND DOKARSCAN_WITH_SANE)
  dokarscan_add_gtest(NAME scanning_sane_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaneScanTest.cpp
    LIBS dokarscan_workspace_core
    LABELS scanning
    ENV SANE_CONFIG_DIR=${CMAKE_SOURCE_DIR}/tests/data/scanning/sane)
endif()

if(TARGET dokarscan_form AND TARGET dokarscan_twain_qt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  dokarscan_add_gtest(NAME scanning_form_test
    SOURCES ${CMAKE_SOURCE_DIR}/tests/control/form/FormScanTest.cpp
    LIBS dokarscan_form Qt6::Widgets
    LABELS scanning)
endif()
