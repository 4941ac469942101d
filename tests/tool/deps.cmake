# libtiff's fax codec is the peer of the CCITT tool tests.
find_package(TIFF REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE TIFF::TIFF)
# libjpeg-turbo writes the CMYK and YCCK files of the JPEG tool tests.
find_package(JPEG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE JPEG::JPEG)
