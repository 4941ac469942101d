# The peer and test files of jbig2_bench serve here too.
include(${CMAKE_CURRENT_SOURCE_DIR}/jbig2_bench.cmake)
