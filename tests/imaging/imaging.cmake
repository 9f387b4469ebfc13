# Page files, image formats and the page utilities.
dokarscan_add_gtest(NAME imaging_formats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TTiffGraphicTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GraphicFormatsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ReducedReadTest.cpp
  LIBS dokarscan_imaging
  LABELS imaging)
dokarscan_add_gtest(NAME imaging_utilities_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageUtilitiesTest.cpp
  LIBS dokarscan_imaging
  LABELS imaging)
