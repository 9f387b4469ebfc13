find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

dokarscan_add_gtest(NAME shell_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellFormTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellEventsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormMenusTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WidgetHandOverTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS shell)

dokarscan_add_gtest(NAME shell_module_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModuleTest.cpp
  LIBS dokarscanx_ids Qt6::Widgets Qt6::Test
  LABELS shell)
target_compile_definitions(shell_module_test PRIVATE DOKARSCANX_MODULE="$<TARGET_FILE:dokarscanx>")
add_dependencies(shell_module_test dokarscanx)

dokarscan_add_gtest(NAME shell_font_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontPropertyTest.cpp
  LIBS dokarscanx_ids Qt6::Widgets
  LABELS shell)
target_compile_definitions(shell_font_test PRIVATE DOKARSCANX_MODULE="$<TARGET_FILE:dokarscanx>")
add_dependencies(shell_font_test dokarscanx)

# Starts an X server of its own (Xvfb) with a window manager (openbox) and reads
# the window stack back from it.
dokarscan_add_gtest(NAME shell_window_stack_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowStackTest.cpp
  LIBS dokarscan_form dokarscan_xserver_harness Qt6::Widgets
  LABELS shell)

# Drags pages onto the tree with real pointer events (xdotool) on an X server of
# its own with a window manager.
dokarscan_add_gtest(NAME shell_tree_drop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeDropTest.cpp
  LIBS dokarscan_form dokarscan_xserver_harness Qt6::Test
  LABELS shell tree)

dokarscan_add_gtest(NAME shell_startup_mending_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupMendingTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS shell casestore)
