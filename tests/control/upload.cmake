# The case upload: upload folder and archive, transfer information, and the
# transfer run against the fakeserver and vsftpd on loopback.
dokarscan_add_gtest(NAME upload_folder_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UploadFolderTest.cpp
  LIBS dokarscan_control_core
  LABELS upload)
dokarscan_add_gtest(NAME upload_transfer_info_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferInfoTest.cpp
  LIBS dokarscan_control_core fakeserver_lib
  LABELS upload)
dokarscan_add_gtest(NAME upload_case_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaseUploaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CaseUploaderKeptCasesTest.cpp
  LIBS dokarscan_control_core fakeserver_services fakeserver_lib
  LABELS upload)
dokarscan_add_gtest(NAME upload_ftp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CaseUploaderFtpTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DroppingFtpServer.cpp
  LIBS dokarscan_control_core fakeserver_services fakeserver_lib dokarscan_vsftpd_harness
  LABELS upload)
