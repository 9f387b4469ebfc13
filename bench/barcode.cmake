# barcode_bench: reading time and share read on folders of page images; compared
# with ZXing-cpp when Debian's libzxing-dev is installed (the benchmark only).
add_executable(barcode_bench ${CMAKE_CURRENT_LIST_DIR}/BarcodeBench.cpp)
target_link_libraries(barcode_bench PRIVATE dokarscan_imaging)
find_package(ZXing QUIET)
if(ZXing_FOUND)
  target_link_libraries(barcode_bench PRIVATE ZXing::ZXing)
  target_compile_definitions(barcode_bench PRIVATE DOKARSCAN_BENCH_WITH_ZXING)
else()
  message(STATUS "barcode_bench: ZXing-cpp not found, built without the comparison")
endif()
