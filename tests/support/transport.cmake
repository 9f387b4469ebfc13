dokarscan_add_gtest(NAME http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpClientTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ReplyMemoTest.cpp
  LIBS dokarscan_support fakeserver_lib
  LABELS transport)
dokarscan_add_gtest(NAME zip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZipArchiveTest.cpp
  LIBS dokarscan_support
  LABELS transport)

dokarscan_add_gtest(NAME ftp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpTransferTest.cpp
  LIBS dokarscan_support dokarscan_vsftpd_harness fakeserver_lib
  LABELS transport)

dokarscan_add_gtest(NAME fakeserver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FakeServerTest.cpp
  LIBS fakeserver_services fakeserver_lib
  LABELS transport
  ENV "FAKESERVER_PROGRAM=$<TARGET_FILE:fakeserver>")
add_dependencies(fakeserver_test fakeserver)
