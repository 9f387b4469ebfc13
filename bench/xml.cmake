# setting_file_bench: a form-setting file of about 1 MB read item by item the
# way the case check reads it, plain and with an entity used in every item.
add_executable(setting_file_bench ${CMAKE_CURRENT_LIST_DIR}/SettingFileBench.cpp)
target_link_libraries(setting_file_bench PRIVATE dokarscan_support benchmark::benchmark)
