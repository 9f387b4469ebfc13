# pipeline_bench: the per-page scan road (barcodes, turn, clean-up, writing, filing).
add_executable(pipeline_bench ${CMAKE_CURRENT_LIST_DIR}/PipelineBench.cpp)
target_link_libraries(pipeline_bench PRIVATE dokarscan_workspace_core benchmark::benchmark)
target_compile_definitions(pipeline_bench PRIVATE DOKARSCAN_SOURCE_TESTS_DATA="${PROJECT_SOURCE_DIR}/tests/data")
# page_deskew_bench: the thumbnail menu's deskew of a page file of many pages.
add_executable(page_deskew_bench ${CMAKE_CURRENT_LIST_DIR}/PageFileDeskewBench.cpp)
target_link_libraries(page_deskew_bench PRIVATE dokarscan_workspace_core benchmark::benchmark)
