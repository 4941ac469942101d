# The LZW tests check strips that libtiff writes and reads.
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF)
