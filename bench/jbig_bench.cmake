# JBIG-KIT's decoder, called directly, is the peer; its encoder writes the entities at
# set-up.
target_link_libraries(${BENCH_TARGET} PRIVATE jbig)
target_compile_definitions(${BENCH_TARGET} PRIVATE PDFC_TESTDATA_DIR="${PDFC_TESTDATA_DIR}")
