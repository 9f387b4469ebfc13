dokarscan_add_gtest(NAME http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReplyMemoTest.cpp
  LIBS dokarscan_support fakeserver_lib
  LABELS transport)
dokarscan_add_gtest(NAME zip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZipArchiveTest.cpp
  LIBS dokarscan_support
  LABELS transport)
