# page_file_bench: writing and reading scanned page files and the page utilities.
add_executable(page_file_bench ${CMAKE_CURRENT_LIST_DIR}/PageFileBench.cpp)
target_link_libraries(page_file_bench PRIVATE dokarscan_imaging benchmark::benchmark)
