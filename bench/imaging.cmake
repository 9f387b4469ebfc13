# page_file_bench: writing and reading scanned page files and the page utilities.
# Its document cases read pages the way the thumbnail strip and the viewer do.
add_executable(page_file_bench ${CMAKE_CURRENT_LIST_DIR}/PageFileBench.cpp ${CMAKE_CURRENT_LIST_DIR}/PageDocumentBench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageKindsBench.cpp)
target_link_libraries(page_file_bench PRIVATE dokarscan_imaging dokarscan_viewer_model dokarscan_workspace_widgets
  benchmark::benchmark)
