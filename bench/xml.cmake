# setting_file_bench: a form-setting file of about 1 MB read item by item the
# way the case check reads it, plain and with an entity used in every item; and
# the whole case check on setting files of every shape up to the 4 MiB cap.
add_executable(setting_file_bench ${CMAKE_CURRENT_LIST_DIR}/SettingFileBench.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/CaseCheckShapesBench.cpp)
target_link_libraries(setting_file_bench PRIVATE dokarscan_workspace_core benchmark::benchmark)
