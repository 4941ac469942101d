# stb_image decodes the same bitmap files beside BMPDecodeEx.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::STB)
