# The thumbnail strip's rules: marks, the pages a selection shows, the menu
# tables, reorder positions, deleting marked pages, the print list and classifying pages.
dokarscan_add_gtest(NAME pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/TreeFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/pages/PageStripTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pages/PageCommandsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/pages/PageReadQueueTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pages/PageClassificationTest.cpp
  LIBS dokarscan_workspace_core
  LABELS pages)
target_include_directories(pages_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tree)
