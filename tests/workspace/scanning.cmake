# Scanner layer, scan commands, per-page pipeline and filing.
dokarscan_add_gtest(NAME twain_scanner_test
  SOURCES ${CMAKE_SOURCE_DIR}/tests/platform/twain/TScannerTest.cpp
  LIBS dokarscan_twain
  LABELS scanning)

dokarscan_add_gtest(NAME scanning_batch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanBatchTest.cpp
  LIBS dokarscan_workspace_core
  LABELS scanning)

dokarscan_add_gtest(NAME scanning_filing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageFilingTest.cpp
  LIBS dokarscan_workspace_core
  LABELS scanning)

dokarscan_add_gtest(NAME scanning_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanSettingsOfTest.cpp
  LIBS dokarscan_workspace_core
  LABELS scanning)

dokarscan_add_gtest(NAME scanning_pipeline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanPipelineTest.cpp
  LIBS dokarscan_workspace_core
  LABELS scanning)

if(DOKARSCAN_WITH_SANE)
  dokarscan_add_gtest(NAME scanning_sane_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SaneScanTest.cpp
    LIBS dokarscan_workspace_core
    LABELS scanning
    ENV SANE_CONFIG_DIR=${CMAKE_SOURCE_DIR}/tests/data/scanning/sane)
  # The SANE backends are unloaded by sane_exit with their own allocations, which the leak check
  # can no longer attribute; the sanitizers' other checks stay on.
  set_property(TEST scanning_sane_test APPEND PROPERTY ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1")
endif()
