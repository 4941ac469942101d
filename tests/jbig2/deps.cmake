# jbig2dec is the peer of the differential tests.
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE ${JBIG2DEC_LIBRARY})
