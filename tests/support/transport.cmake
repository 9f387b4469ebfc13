dokarscan_add_gtest(NAME http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReplyMemoTest.cpp
  LIBS dokarscan_support fakeserver_lib
  LABELS transport)
