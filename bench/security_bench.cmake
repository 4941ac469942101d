# The revision 6 password checks run beside the same computation made with libcrypto.
find_package(OpenSSL REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE OpenSSL::Crypto)
