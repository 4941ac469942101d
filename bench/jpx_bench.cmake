# OpenJPEG, called directly, is the peer. Files are the public ones where present, and
# images the library's own encoder writes at set-up.
find_package(OpenJPEG REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE openjp2)
target_compile_definitions(${BENCH_TARGET} PRIVATE PDFC_TESTDATA_DIR="${PDFC_TESTDATA_DIR}")
