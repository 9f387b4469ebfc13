# message_lookup_bench: one message looked up through language files of the
# demo's size, 1 MB and the download's bound.
add_executable(message_lookup_bench ${CMAKE_CURRENT_LIST_DIR}/MessageLookupBench.cpp)
target_link_libraries(message_lookup_bench PRIVATE dokarscan_support benchmark::benchmark)
