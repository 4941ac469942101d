# jbig2dec (libjbig2dec) is the peer. The streams are coded at set-up with the library's MQ
# encoder, compiled in beside the bench from its two sources (the decoding measured still
# runs the installed shared library).
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
find_path(JBIG2DEC_INCLUDE_DIR jbig2.h REQUIRED)
target_include_directories(${BENCH_TARGET} PRIVATE ${JBIG2DEC_INCLUDE_DIR}
                           ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(${BENCH_TARGET} PRIVATE ${JBIG2DEC_LIBRARY})
target_sources(${BENCH_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/src/jbig2/jbig2_out_buffer.cpp
               ${CMAKE_SOURCE_DIR}/src/jbig2/mq_encoder.cpp)
target_compile_definitions(${BENCH_TARGET} PRIVATE PDFC_TESTDATA_DIR="${PDFC_TESTDATA_DIR}")
