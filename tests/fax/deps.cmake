# libtiff's fax codec is the peer of the differential tests.
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF)
