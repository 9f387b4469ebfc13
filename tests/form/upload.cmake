# The transfer button of the started form against the loopback back office.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
dokarscan_add_gtest(NAME upload_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormTransferTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib dokarscan_vsftpd_harness Qt6::Test
  LABELS upload)
dokarscan_add_gtest(NAME roundtrip_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoundTripTest.cpp
  LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
  LABELS upload)
target_compile_definitions(roundtrip_form_test PRIVATE
  DOKARSCAN_FAKESERVER_DATA="${PROJECT_SOURCE_DIR}/tools/fakeserver/data"
  DOKARSCAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
