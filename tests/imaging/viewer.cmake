# The page viewer: its toolkit-free model and the Qt widget with its tools.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME viewer_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer/ViewerModelTest.cpp
  LIBS dokarscan_viewer_model
  LABELS viewer imaging)
dokarscan_add_gtest(NAME viewer_widget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer/TImageScrollBoxTest.cpp
  LIBS dokarscan_viewer Qt6::Test
  LABELS viewer)
