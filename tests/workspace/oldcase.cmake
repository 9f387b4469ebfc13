# The old-case rules without a window: the take-over, the documents offered,
# the copies named by the page and the renamed direct-debit form.
dokarscan_add_gtest(NAME oldcase_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OldCaseRulesTest.cpp
  LIBS dokarscan_workspace_core dokarscan_testsupport
  LABELS oldcase)
