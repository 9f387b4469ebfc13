# The transfer button of the started form against the loopback back office.
if(TARGET dokarscan_form AND TARGET fakeserver_services)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  dokarscan_add_gtest(NAME upload_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/form/FormTransferTest.cpp
    LIBS dokarscan_form fakeserver_services fakeserver_lib dokarscan_vsftpd_harness Qt6::Test
    LABELS upload)
  target_include_directories(upload_form_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form)
endif()
