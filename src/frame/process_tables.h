// Process-wide tables created on first use and released at unload.
#ifndef PDFC_FRAME_PROCESS_TABLES_H
#define PDFC_FRAME_PROCESS_TABLES_H

#include <cstdint>

namespace pdfcodecs {

constexpr int kJfifQuantLuminance = 0;    // ITU-T T.81 table K.1
constexpr int kJfifQuantChrominance = 1;  // ITU-T T.81 table K.2

// The 64 entries of a default quantisation table in natural order, or null when memory
// ran out. Safe to call from several threads at once.
const uint8_t* JfifDefaultQuantTable(int which);
// The two values (0, 1) of the default DC Huffman table, or null when memory ran out.
const uint8_t* JfifDefaultDcValues();

// Load and unload halves of the process tables (called by the load-time actions).
void RegisterJfifDcTableRelease();
void ClearJfifQuantTables();
void ReleaseJfifQuantTables();
void ReleaseJfifDcTable();

}  // namespace pdfcodecs

#endif
