dokarscan_add_gtest(NAME settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextCodecTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PathGuardTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
dokarscan_add_gtest(NAME helpers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/StringHelpersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MessageLookupTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TimeHelpersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MeasureTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
dokarscan_add_gtest(NAME files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FolderHelpersTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TextFileHelpersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PartFileTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
dokarscan_add_gtest(NAME cipher_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CipherTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
dokarscan_add_gtest(NAME xmltool_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/XMLToolTest.cpp
  LIBS dokarscan_support
  LABELS foundation)
