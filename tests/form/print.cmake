# Printing from the form into PDF files, read back with poppler-utils.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME print_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormPrintTest.cpp
  LIBS dokarscan_form fakeserver_lib Qt6::Test
  LABELS print)

# Printing a huge page, in a program of its own so its peak memory is its own.
dokarscan_add_gtest(NAME print_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PagePrinterMemoryTest.cpp
  LIBS dokarscan_workspace_widgets
  LABELS print)

# The busy text while printing, on Xvfb with openbox, with screenshots read back.
dokarscan_add_gtest(NAME print_busy_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintBusyPanelTest.cpp
  LIBS dokarscan_form fakeserver_lib dokarscan_xserver_harness Qt6::Test
  LABELS print)

# The real printer dialog driven by xdotool on an X server of its own with a
# window manager.
dokarscan_add_gtest(NAME print_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PrintDialogTest.cpp
  LIBS dokarscan_form fakeserver_lib dokarscan_xserver_harness Qt6::Test
  LABELS print)
