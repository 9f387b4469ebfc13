dokarscan_add_gtest(NAME control_properties_test SOURCES ${CMAKE_CURRENT_LIST_DIR} /
                    ControlPropertiesTest.cpp LIBS dokarscan_control_core LABELS shell)

if(TARGET dokarscan_form AND TARGET fakeserver_lib)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  dokarscan_add_gtest(NAME shell_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/form/ShellFormTest.cpp ${CMAKE_CURRENT_LIST_DIR}/form/ShellEventsTest.cpp
    LIBS dokarscan_form fakeserver_lib Qt6::Test
    LABELS shell)
  target_include_directories(shell_form_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form)
endif()
