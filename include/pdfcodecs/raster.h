// Bitmap pixel decoding and typed parameter lists.
//
// BMPDecode and BMPDecodeEx turn the pixel array of a Windows bitmap into rows; the caller
// has parsed the file and info headers and passes geometry, compression, bit-field masks and
// palette. Fill_FormatParameters flattens typed parameter descriptions into one block.
#ifndef PDFCODECS_RASTER_H
#define PDFCODECS_RASTER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/kestrune.h"

namespace pdfcodecs {

// A palette entry of a bitmap, in the Windows layout.
struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

// Compression values of a bitmap's pixel array.
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

// Flags of BMPDecodeEx: bit 0 asks for 32-bit colour; bits 24-31 are the alpha byte.
constexpr uint32_t kBmpExpand = 1;
constexpr uint32_t kBmpAlphaMask = 0xFF000000;

// The failure result of both decoders: unsupported depth or compression, bad geometry, no
// work memory.
constexpr int32_t kBmpFailed = -1;

// Bytes of one output row of BMPDecode (a multiple of 4); 0 for an unsupported depth.
// 1 bit: the packed bits; 4 and 8 bits: one byte per pixel; 16, 24 and 32 bits: blue,
// green, red.
PDFC_API size_t BMPOutputRowBytes(uint32_t bitsPerPixel, uint32_t width);

// Decodes `height` stored rows from memory into `out` (height x BMPOutputRowBytes bytes),
// keeping the stored order (bottom row first for usual files) and palette indices.
// Uncompressed rows are read at data + k x stride (k = 0 .. height - 1; a negative stride
// walks down from `data`); run-length data is read from `data` up to its end-of-bitmap code.
// `masks` (red, green, blue) may be null. Returns 0 or -1.
//
// This form reads wherever the rows and the codes lead: the caller answers for every row
// lying in its buffer and for run-length data holding its end-of-bitmap code. For data from
// a file or any other untrusted source use the bounded form below.
PDFC_API int32_t BMPDecode(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                           const unsigned char* data, int32_t stride, unsigned char* out,
                           uint32_t compression, const uint32_t* masks);

// The same, reading nothing outside [base, base + size), the buffer `data` points into:
// uncompressed rows must all lie inside it, whatever the stride's sign (else -1, nothing
// written); run-length data ends at its end-of-bitmap code or at the buffer's end.
PDFC_API int32_t BMPDecode(uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                           const unsigned char* data, int32_t stride, unsigned char* out,
                           uint32_t compression, const uint32_t* masks, const unsigned char* base,
                           size_t size);

// Decodes from `in`, positioned at the first stored row, into `frameBuffer`, top row first.
// `stride` is the distance between stored rows, negative when they are stored top row
// first. With kBmpExpand in `flags` and a 32-bit frame buffer, indexed, 24-bit and bit-field
// pixels become 32-bit colours ORed with the flags' alpha byte; indexed depths then need a
// `palette` of 1 << bitsPerPixel entries (unused entries zero). 32-bit bit-field pixels are
// always written as blue, green, red and a fourth byte: the flags' alpha byte when kBmpExpand
// is set, whatever the frame buffer's depth, else 255. Writes are clipped to the
// rows the frame buffer hands out. `callback` hears of finished rows.
// Rows copied raw (1, 8 and 24 bits not expanded; 32 bits unless bit fields with masks other
// than 8-8-8) are read straight into the locked rows: a failed seek or read returns its code,
// kErrEndOfData when the stream ends inside a row (the bytes it had are kept). Converted rows
// and run-length data stop quietly at a failed or short read and return 0. A frame buffer
// refusing a row returns its status (run-length data: 0). -1: unsupported depth or
// compression, geometry past 64-bit positions, or no work memory.
PDFC_API int32_t BMPDecodeEx(uint32_t bitsPerPixel, uint32_t width, uint32_t height, DSIO* in,
                             int32_t stride, DFrameBuffer* frameBuffer, uint32_t compression,
                             const uint32_t* masks, DCallback& callback, uint32_t flags,
                             RGBQUAD* palette);

// How far run-length data (RLE8 at 8 bits, RLE4 at 4) reaches, to size a picture before
// decoding it; `in` is read from its position as BMPDecodeEx reads it. *rows: the stored
// rows from the first up to the last one inside the image that its ends of line and deltas
// move to (at least 1 when `height` is not 0); decoded with that height, the data gives the
// same rows. *complete: 1 when the data ends with its end-of-bitmap code, 0 when the stream
// ends or fails first. The stream is left where the data ended. 0, or -1 for any other depth
// or compression or without the 64 KB work block.
PDFC_API int32_t BMPMeasureRuns(uint32_t bitsPerPixel, uint32_t compression, uint32_t height,
                                DSIO* in, uint32_t* rows, int32_t* complete);

// ---------------------------------------------------------------------------------------
// Typed parameter lists. Strings are zero-terminated UTF-16.

// One parameter description.
struct FormatParameter {
  uint32_t Id;     // the caller's identifier
  uint32_t Count;  // elements in Data (types 1 and 11: bytes)
  uint32_t Type;   // 1 to 11 (below); other values carry no data
  void* Current;   // the current value: usually an element of Data; types 6 and 7: apart
  void* Data;      // the element array
  char16_t* Name;  // may be null
};

// Element types and what a Data element is.
constexpr uint32_t kParamBytes = 1;         // byte (Count bytes)
constexpr uint32_t kParamStrings = 2;       // char16_t*; Current is kept as it is
constexpr uint32_t kParamUInt16 = 3;        // 16-bit value
constexpr uint32_t kParamUInt32 = 4;        // 32-bit value
constexpr uint32_t kParamUInt64 = 5;        // 8-byte value
constexpr uint32_t kParamUInt64Ref32 = 6;   // 8-byte value; Current: a separate 32-bit value
constexpr uint32_t kParamUInt128Ref64 = 7;  // 16-byte value; Current: a separate 8-byte value
constexpr uint32_t kParamLabels = 8;        // FormatParameterLabel
constexpr uint32_t kParamGroups = 9;        // FormatParameterGroup
constexpr uint32_t kParamNamedGroups = 10;  // FormatParameterNamedGroup
constexpr uint32_t kParamBlob = 11;         // byte (Count bytes)

struct FormatParameterLabel {
  uint32_t Value;
  char16_t* Label;
};

struct FormatParameterGroup {
  uint32_t Id;
  uint32_t Count;
  FormatParameter* Params;  // Count records
};

struct FormatParameterNamedGroup {
  uint32_t Id;
  uint32_t Count;
  FormatParameter* Params;  // Count records
  char16_t* Name;
};

// The flattened block, a caller's buffer seen through this type: the 4-byte count at byte 0,
// the top-level records from byte 4, then names, data and nested records. Nothing is padded,
// so fields are read with memcpy (FormatListCount, FormatListRecord, FormatLoad).
struct FormatParameterList {
  unsigned char block[4];
};

// Returns the bytes the block for `count` records at `params` needs, and writes the block at
// `list` when it is not null and `bufSize` is at least that. Every pointer in a written block
// points into it, except the Current of type 2, kept as given. A nested group counts the
// 4-byte count of a list although none is written, so the size exceeds what is written by 4
// per group. kErrLimits when the size exceeds 31 bits or the nesting is deeper than 64;
// nothing is written then.
PDFC_API int32_t Fill_FormatParameters(FormatParameterList* list, const FormatParameter* params,
                                       uint32_t count, uint32_t bufSize);

// A value of type T stored at any byte of a block.
template <class T>
T FormatLoad(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline uint32_t FormatListCount(const FormatParameterList* list) {
  return FormatLoad<uint32_t>(list->block);
}

inline FormatParameter FormatListRecord(const FormatParameterList* list, uint32_t index) {
  return FormatLoad<FormatParameter>(list->block + sizeof(uint32_t) +
                                     static_cast<size_t>(index) * sizeof(FormatParameter));
}

}  // namespace pdfcodecs

#endif
