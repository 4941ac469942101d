# jbig2dec decodes the streams the tests write, as the differential peer.
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
find_path(JBIG2DEC_INCLUDE_DIR jbig2.h REQUIRED)
target_include_directories(${TEST_TARGET} PRIVATE ${JBIG2DEC_INCLUDE_DIR})
target_link_libraries(${TEST_TARGET} PRIVATE ${JBIG2DEC_LIBRARY})
