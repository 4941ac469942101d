# jbig2dec (libjbig2dec) is the peer. The streams are coded at set-up with the library's
# public encoder.
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
find_path(JBIG2DEC_INCLUDE_DIR jbig2.h REQUIRED)
target_include_directories(${BENCH_TARGET} PRIVATE ${JBIG2DEC_INCLUDE_DIR}
                           ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(${BENCH_TARGET} PRIVATE ${JBIG2DEC_LIBRARY})
target_compile_definitions(${BENCH_TARGET} PRIVATE PDFC_TESTDATA_DIR="${PDFC_TESTDATA_DIR}")
