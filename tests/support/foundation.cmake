dokarscan_add_gtest(NAME settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextCodecTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PathGuardTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
