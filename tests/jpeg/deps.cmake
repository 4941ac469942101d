# libjpeg-turbo reads the coefficients of the files the tests make with cjpeg and decodes
# them with its own transform, as the differential peer.
find_package(JPEG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE JPEG::JPEG)
