# The form-setting rules on synthetic pages, and the check-result dialog offscreen.
dokarscan_add_gtest(NAME formcheck_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/check/FormSettingCheckTest.cpp
  LIBS dokarscan_workspace_core
  LABELS formcheck)
target_include_directories(formcheck_settings_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/check)

find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME formcheck_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/check/ErrlistFormTest.cpp
  LIBS dokarscan_workspace_widgets Qt6::Test
  LABELS formcheck)
target_include_directories(formcheck_dialog_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/check)

# The page budget of the form-setting check, counted by the allocations: a
# suite of its own, since it replaces the global operator new.
dokarscan_add_gtest(NAME formcheck_budget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/check/PageBudgetTest.cpp
  LIBS dokarscan_workspace_core
  LABELS formcheck)
target_include_directories(formcheck_budget_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/check)
