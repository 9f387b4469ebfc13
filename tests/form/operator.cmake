find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME scanning_demo_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoScanTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Widgets Qt6::Test
  LABELS scanning)
target_compile_definitions(scanning_demo_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")

# Starts an X server of its own (Xvfb) and reads the screen back from it.
dokarscan_add_gtest(NAME scanning_paint_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScanPaintTest.cpp
  LIBS dokarscan_form dokarscan_xserver_harness fakeserver_services fakeserver_lib Qt6::Widgets Qt6::Test
  LABELS scanning)
target_compile_definitions(scanning_paint_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")

dokarscan_add_gtest(NAME shell_default_button_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DefaultButtonTest.cpp
  LIBS dokarscan_form Qt6::Widgets
  LABELS shell tree)

dokarscan_add_gtest(NAME shell_operator_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OperatorLayoutTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Widgets Qt6::Test
  LABELS shell)
target_compile_definitions(shell_operator_layout_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data")

# The demo's old-case and failing-check flows against the server data that scripts/demo makes.
find_package(Qt6 REQUIRED COMPONENTS Test)
dokarscan_add_gtest(NAME shell_demo_flows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoFlowsTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Widgets Qt6::Test
  LABELS shell)
target_compile_definitions(shell_demo_flows_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data"
  DOKARSCAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
