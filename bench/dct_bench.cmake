# libjpeg-turbo called directly is the peer.
find_package(JPEG REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE JPEG::JPEG)
