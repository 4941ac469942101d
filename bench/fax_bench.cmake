# libtiff's fax codec is the peer.
find_package(TIFF REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE TIFF::TIFF)
