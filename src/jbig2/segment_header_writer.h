// Writing segment headers and the file header as the decoder reads them back.
#ifndef PDFC_JBIG2_SEGMENT_HEADER_WRITER_H
#define PDFC_JBIG2_SEGMENT_HEADER_WRITER_H

#include <cstdint>

#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/jbig2_segment.h"

namespace pdfcodecs {

// The file header's first 8 bytes.
constexpr uint8_t kJbig2FileMagic[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// Appends `header`: number, flags (the type, with 0x40 added when the page needs four
// bytes), the referred-to count (one byte for up to 4, else the long form with zero
// retention bits), the referred-to numbers (1, 2 or 4 bytes by the segment's number), the
// page (1 or 4 bytes) and the data length. False when the buffer cannot grow.
bool Jbig2WriteSegmentHeader(const Jbig2SegmentHeader& header, Jbig2OutBuffer* out);

// Appends the file header: magic, organisation flags byte (1 sequential, 0 random access)
// and the page count.
bool Jbig2WriteFileHeader(bool sequential, uint32_t pages, Jbig2OutBuffer* out);

}  // namespace pdfcodecs

#endif
