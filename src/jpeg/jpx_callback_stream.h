// OpenJPEG streams whose reads, writes and seeks go to the callbacks of a JPEG2000 object.
//
// The callbacks answer a seek with 0 or 1, not with the new position, so the adaptor keeps
// the position itself. OpenJPEG also wants the length of the input (a last tile-part or a
// box may run to its end); the callbacks have no size query, so the length is found by
// probing single bytes.
#ifndef PDFC_JPEG_JPX_CALLBACK_STREAM_H
#define PDFC_JPEG_JPX_CALLBACK_STREAM_H

#include <cstdint>

#include "jpeg/jpx_opj.h"
#include "pdfcodecs/jpx.h"

namespace pdfcodecs {

// The adaptor's state; it must outlive the stream made over it.
struct JpxCallbackPosition {
  JPEG2000* codec;
  int64_t position = 0;
};

// An input stream from the start of the input (positioned there first); null when OpenJPEG
// could not make one.
OpjStream MakeJpxInputStream(JpxCallbackPosition* state);
// An output stream from the current output position on; positions count from there.
OpjStream MakeJpxOutputStream(JpxCallbackPosition* state);

// Bytes of input from the start on (at most INT32_MAX, what a seek can address); the input
// is left at its start.
int64_t MeasureJpxInput(JPEG2000& codec);

}  // namespace pdfcodecs

#endif
