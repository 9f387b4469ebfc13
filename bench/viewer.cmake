# viewer_bench: drawing the visible part of a page in the viewer.
add_executable(viewer_bench ${CMAKE_CURRENT_LIST_DIR}/ViewerBench.cpp)
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(viewer_bench PRIVATE dokarscan_viewer_model Qt6::Gui benchmark::benchmark)
# print_bench: printing a large page into a PDF file, with the peak memory.
add_executable(print_bench ${CMAKE_CURRENT_LIST_DIR}/PrintBench.cpp)
target_link_libraries(print_bench PRIVATE dokarscan_workspace_widgets Qt6::Gui benchmark::benchmark)
