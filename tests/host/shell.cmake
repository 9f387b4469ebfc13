find_package(Qt6 REQUIRED COMPONENTS Test)

dokarscan_add_gtest(NAME shell_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp
  LIBS dokarscan_form fakeserver_lib dokarscan_xserver_harness Qt6::Test
  LABELS shell)
target_include_directories(shell_host_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/form)
target_compile_definitions(shell_host_test PRIVATE DOKARSCAN_HOST="$<TARGET_FILE:dokarscan-host>"
                                                   DOKARSCANX_MODULE="$<TARGET_FILE:dokarscanx>")
add_dependencies(shell_host_test dokarscan-host dokarscanx)

dokarscan_add_gtest(NAME shell_scripts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScriptsTest.cpp
  LABELS shell)
target_compile_definitions(shell_scripts_test PRIVATE DOKARSCAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
