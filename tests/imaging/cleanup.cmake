dokarscan_add_gtest(NAME cleanup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeskewTransformTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CleanupBorderTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LineRemovalTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PageMeasurementTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SkewedPageSet.cpp
  LIBS dokarscan_imaging
  LABELS cleanup)
