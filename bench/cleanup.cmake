# deskew_bench: angle found and time of finding and applying it, per page file, with the
# angle error on pages made by make_skewed_pages.py (their names carry the true angle).
add_executable(deskew_bench ${CMAKE_CURRENT_LIST_DIR}/DeskewBench.cpp)
target_link_libraries(deskew_bench PRIVATE dokarscan_imaging benchmark::benchmark)
