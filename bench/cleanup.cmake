# deskew_bench: angle found and time of finding and applying it, per page file or over the
# drawn set of slanted pages, with the angle error where the true angle is known.
add_executable(deskew_bench ${CMAKE_CURRENT_LIST_DIR}/DeskewBench.cpp
                            ${PROJECT_SOURCE_DIR}/tests/imaging/SkewedPageSet.cpp)
target_include_directories(deskew_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(deskew_bench PRIVATE dokarscan_imaging benchmark::benchmark)
