# tree_bench: whole-tree rebuilds of stores of 10 and 50 cases, and one case's
# rebuild that regroups 20 or 100 pages by form.
add_executable(tree_bench ${CMAKE_CURRENT_LIST_DIR}/TreeBench.cpp)
target_link_libraries(tree_bench PRIVATE dokarscan_workspace_core benchmark::benchmark)
