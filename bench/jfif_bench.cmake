# libjpeg-turbo is the peer; cjpeg makes the files at start.
find_package(JPEG REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE JPEG::JPEG)
