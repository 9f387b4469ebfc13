dokarscan_add_gtest(NAME control_properties_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlPropertiesTest.cpp
                    LIBS dokarscan_control_core LABELS shell)

if(TARGET dokarscan_form AND TARGET fakeserver_lib)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  dokarscan_add_gtest(NAME shell_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/form/ShellFormTest.cpp ${CMAKE_CURRENT_LIST_DIR}/form/ShellEventsTest.cpp
    LIBS dokarscan_form fakeserver_services fakeserver_lib Qt6::Test
    LABELS shell)
  target_include_directories(shell_form_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/form)
endif()

if(TARGET dokarscanx)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  dokarscan_add_gtest(NAME shell_module_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/form/ModuleTest.cpp
    LIBS dokarscan_com Qt6::Widgets Qt6::Test
    LABELS shell)
  target_compile_definitions(shell_module_test PRIVATE DOKARSCANX_MODULE="$<TARGET_FILE:dokarscanx>")
  add_dependencies(shell_module_test dokarscanx)
endif()
