# The predictor tests check rows that libpng filtered and that libtiff differenced.
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG TIFF::TIFF)
