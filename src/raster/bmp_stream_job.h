// What the stream decoder of bitmaps shares between its row and run-length paths.
#ifndef PDFC_RASTER_BMP_STREAM_JOB_H
#define PDFC_RASTER_BMP_STREAM_JOB_H

#include <cstdint>

#include "pdfcodecs/raster.h"

namespace pdfcodecs {

struct StreamJob {
  uint32_t bitsPerPixel;
  uint32_t width;
  uint32_t height;
  DSIO* in;
  int64_t stride;
  DFrameBuffer* frame;
  uint32_t compression;
  const uint32_t* masks;
  DCallback* callback;
  uint32_t flags;
  const RGBQUAD* palette;
  int64_t first;  // stream position of the stored row read first (the bottom row)

  // 32-bit colour asked for and the frame buffer can take it.
  bool Wide() const { return (flags & kBmpExpand) && frame->bitsPerPixel == 32; }
  // Indexed pixels become colours.
  bool ExpandIndices() const { return Wide() && palette; }
  uint8_t Alpha() const { return static_cast<uint8_t>(flags >> 24); }
  // Pixels of a row that land: the image's and the frame buffer's width, whichever is less.
  uint32_t Pixels() const { return width < frame->width ? width : frame->width; }
};

// Palette entries as the four bytes of a 32-bit colour: blue, green, red, alpha.
struct ColourTable {
  uint8_t bgra[256][4];
};
// Fills the first 1 << bitsPerPixel entries (2, 16 or 256); the palette holds that many.
void MakeColourTable(const StreamJob& job, ColourTable* table);

// Locks frame-buffer row `row` for writing; null with *status when the frame buffer refuses
// it or it lies outside the rows a frame buffer can number.
unsigned char* LockFrameRow(const StreamJob& job, int64_t row, DBitsData* bits, int32_t* status);

// Reads `len` bytes into `buf`; *got tells how many arrived. A stream that ends early gives
// the bytes it still had and the end-of-data code. 0 or a result code.
int32_t ReadRow(DSIO* in, uint8_t* buf, uint64_t len, uint64_t* got);

// Run-length data (RLE8 at 8 bits, RLE4 at 4) into the frame buffer. 0, or -1 without its
// work block.
int32_t DecodeRunsToFrame(const StreamJob& job);

}  // namespace pdfcodecs

#endif
