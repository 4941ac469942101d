# The digests and ciphers run beside OpenSSL's libcrypto (EVP, with all its acceleration).
find_package(OpenSSL REQUIRED)
target_link_libraries(${BENCH_TARGET} PRIVATE OpenSSL::Crypto)
