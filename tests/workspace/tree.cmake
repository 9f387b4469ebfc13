dokarscan_add_gtest(NAME tree_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/TreeFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tree/DocTreeBuildTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tree/TreeSelectionTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tree/TreeMenuTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tree/TreeDragDropTest.cpp
  LIBS dokarscan_workspace_core
  LABELS tree)
target_include_directories(tree_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tree)

find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME tree_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/TreeFormTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tree/DocListFormTest.cpp
  LIBS dokarscan_form Qt6::Test
  LABELS tree)
