# The thumbnail strip, the page menus and the buttons inside the form.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME pages_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormPagesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FormSelectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuItemsTest.cpp
  LIBS dokarscan_form Qt6::Test
  LABELS pages)
