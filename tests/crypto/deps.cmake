# OpenSSL's libcrypto is the differential peer of every digest and cipher.
find_package(OpenSSL REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE OpenSSL::Crypto)
