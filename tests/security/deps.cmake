# The password hash is checked against one computed with OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE OpenSSL::Crypto)
