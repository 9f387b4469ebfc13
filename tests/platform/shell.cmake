dokarscan_add_gtest(NAME com_abi_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/com/ComAbiTest.cpp ${CMAKE_CURRENT_LIST_DIR}/com/FontDispatchTest.cpp
  LIBS dokarscan_com
  LABELS shell)
