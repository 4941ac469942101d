// JBIG2Encode and JBIG2Encode2: one page in PDF polarity read from a stream, coded by
// DJbig2Codec or DJBIG2_Codec, written as the segments of an embedded stream.
#include <cstddef>
#include <cstdint>

#include "frame/owned.h"
#include "frame/stream_io.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/page_encoder.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr size_t kChunk = 16384;

// The input's size, the input rewound to its start: the size, or a negative result.
int64_t SizeAndRewind(DSIO* in) {
  const int64_t size = in->GetSize();
  if (size < 0) return size;
  const int64_t r = in->Seek(kSeekSet, 0);
  return r < 0 ? r : size;
}

// Reads `height` rows of (width + 7) / 8 bytes, one Read each, into `image`: 0 or the
// failing read's code.
int32_t ReadRows(DSIO* in, Jbig2Bitmap* image) {
  const DJBig2Image& im = image->image();
  const int32_t rowBytes = static_cast<int32_t>((im.width + 7) / 8);
  for (uint32_t y = 0; y < im.height; ++y) {
    const int64_t r = in->Read(image->Row(y), rowBytes);
    if (r < 0) return CodeOf(r);
  }
  return kOk;
}

// Feeds the page's rows to the coder in chunks: 0 once they are all in, kErrCodecUnfinished
// when the input ends before, or a read's code.
int32_t FeedRows(DSIO* in, int64_t size, uint8_t* input, DJBIG2_Codec* codec) {
  int64_t left = size > 0 ? size : 0;
  for (;;) {
    const int32_t chunk = static_cast<int32_t>(left < int64_t{kChunk} ? left : kChunk);
    if (chunk > 0) {
      const int64_t r = in->Read(input, chunk);
      if (r < 0) return CodeOf(r);
      left -= chunk;
    }
    const int32_t fed = codec->SetInBuffer(input, static_cast<uint32_t>(chunk));
    if (fed != 1) return fed;
    if (chunk == 0) return kErrCodecUnfinished;  // the input has no more rows
  }
}

int32_t DrainOutput(DSIO* out, uint8_t* area, DJBIG2_Codec* codec) {
  StreamSink sink(out);
  while (codec->GetAvailOut() > 0) {
    const int32_t n = codec->GetAvailOut() < int32_t{kChunk} ? codec->GetAvailOut() : kChunk;
    codec->SetOutBuffer(area, kChunk);
    const int32_t r = sink.WriteSmall(area, n);
    if (Failed(r)) return r;
  }
  return kOk;
}

}  // namespace

int32_t JBIG2Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height, uint32_t,
                    uint32_t options) {
  const int64_t size = SizeAndRewind(in);
  if (size < 0) return CodeOf(size);
  if (!Jbig2EncodablePage(width, height)) return kErrLimits;
  Jbig2Bitmap image;
  if (image.Create(width, height) < 0) return kErrNoMemory;
  const int32_t read = ReadRows(in, &image);
  if (Failed(read)) return read;
  Jbig2ImageLoadRows(&image.image(), image.image().data, image.image().stride, true);
  DJbig2Codec codec;
  codec.InitEncoder(options << kJbig2ModeShift);
  const int32_t added = codec.AddPage(&image.image());
  // The page is valid: -1 here means the encoder state could not be made.
  if (added < 0) return added == -1 ? kErrNoMemory : added;
  image = Jbig2Bitmap();
  return codec.Encode(out, DJbig2Codec::kEncodeSequential);
}

int32_t JBIG2Encode2(DSIO* out, DSIO* in, uint32_t width, uint32_t height, uint32_t,
                     uint32_t flags) {
  const int64_t size = SizeAndRewind(in);
  if (size < 0) return CodeOf(size);
  const size_t chunk = size <= 0 ? 0 : size < int64_t{kChunk} ? static_cast<size_t>(size) : kChunk;
  MKBlock buffer(kChunk + chunk);
  if (!buffer) return kErrNoMemoryF4;
  DJBIG2_Codec codec;
  if (codec.InitEncoder(1, -1) != 0) return kErrNoMemoryF4;
  if (codec.StartPage(width, height, flags, 0, 0, 0) != 0)
    return codec.OutOfMemory() ? kErrNoMemoryF4 : kErrCodecUnfinished;
  const int32_t fed = FeedRows(in, size, buffer.get() + kChunk, &codec);
  if (fed != 0) return fed;
  if (codec.Encode() != 0 || codec.EndPage(0) != 0 || codec.Finish(0) != 0)
    return codec.OutOfMemory() ? kErrNoMemoryF4 : kErrCodecUnfinished;
  return DrainOutput(out, buffer.get(), &codec);
}

}  // namespace pdfcodecs
