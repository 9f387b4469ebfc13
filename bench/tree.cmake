# tree_bench: whole-tree rebuilds of stores of 100, 1,000 and 5,000 cases (CPU per
# case, heap at rest, peak memory), and one case's rebuild that regroups 20 or 100
# pages by form.
add_executable(tree_bench ${CMAKE_CURRENT_LIST_DIR}/TreeBench.cpp)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(tree_bench PRIVATE dokarscan_workspace_core dokarscan_workspace_widgets Qt6::Widgets benchmark::benchmark)
