dokarscan_add_gtest(NAME control_properties_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlPropertiesTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/ScanModeTest.cpp
                    LIBS dokarscan_control_core LABELS shell)
