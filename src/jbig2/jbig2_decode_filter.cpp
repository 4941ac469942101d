// JBIG2Decode: an embedded stream and its globals behind a made-up file header, pumped
// into one DJbig2Codec; its first page written in PDF polarity.
#include <cstddef>
#include <cstdint>

#include "frame/owned.h"
#include "frame/stream_io.h"
#include "jbig2/jbig2_image.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr size_t kChunk = 8192;
// The decoder mode the filter runs with: a file header comes first.
constexpr uint32_t kFilterMode = 0x02;
// A sequential file that announces no pages: the globals and the page data then read as
// its segments, one after the other.
constexpr uint8_t kFileHeader[13] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A,
                                     0x0A, 0x01, 0x00, 0x00, 0x00, 0x00};

// Feeds every piece to the codec. A piece the codec refuses is skipped (the rest of it
// would be refused too); a failed stream operation ends the feeding with its code.
int32_t FeedPieces(DJbig2Codec& codec, PieceSource& source, uint8_t* chunk) {
  for (;;) {
    const int64_t n = source.ReadChunk(chunk, kChunk);
    if (n < 0) return static_cast<int32_t>(n);
    if (n == 0) return kOk;
    if (codec.PumpData(chunk, static_cast<uint32_t>(n)) < 0) {
      if (source.piece() == 0) return kErrDamaged;  // the made-up header itself
      source.SkipRestOfPiece();
    }
  }
}

// JBIG2 has 1 = black, PDF's DeviceGray 0 = black.
void Invert(uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(~data[i]);
}

int32_t WriteRows(DSIO* out, const uint8_t* data, uint32_t width, uint32_t height, bool padded) {
  StreamSink sink(out);
  const uint32_t stride = Jbig2Stride(width);
  if (padded) return sink.Write(data, size_t{stride} * height);
  const int32_t rowBytes = static_cast<int32_t>(width / 8 + (width % 8 != 0));
  for (uint32_t y = 0; y < height; ++y) {
    const int32_t r = sink.WriteSmall(data + size_t{y} * stride, rowBytes);
    if (Failed(r)) return r;
  }
  return kOk;
}

}  // namespace

int32_t JBIG2Decode(DSIO* out, DSIO* in, int64_t start, int64_t length, DSIO* globals,
                    int64_t globalsStart, int64_t globalsLength, uint32_t& width, uint32_t& height,
                    int32_t padded) {
  MKBlock chunk(kChunk);
  if (!chunk) return kErrNoMemory;
  DJbig2Codec codec;
  if (codec.InitDecoder(kFilterMode, nullptr, nullptr, nullptr, nullptr) < 0) return kErrNoMemory;

  const int32_t rewound = CodeOf(in->Seek(kSeekSet, 0));
  if (Failed(rewound)) return rewound;
  SourcePiece pieces[3] = {SourcePiece::Memory(kFileHeader, sizeof kFileHeader)};
  size_t count = 1;
  if (globals && globalsLength != 0)
    pieces[count++] = SourcePiece::Stream(globals, globalsStart, globalsLength);
  pieces[count++] = SourcePiece::Stream(in, start, length);
  PieceSource source(pieces, count);
  const int32_t fed = FeedPieces(codec, source, chunk.get());
  if (Failed(fed)) return fed;

  codec.PreDecode();  // a page that cannot be prepared fails below
  uint32_t xResolution = 0, yResolution = 0;
  if (codec.GetPagesCount() == 0 || codec.GetPageInfo(0, width, height, xResolution, yResolution))
    return kErrDamaged;
  // A page too large for a bitmap fails here, before anything is allocated for it.
  if (codec.DecodePage(0) != 0) return kErrDamaged;
  uint8_t* data = codec.GetPageData(0);
  if (!data) return kErrDamaged;
  Invert(data, size_t{Jbig2Stride(width)} * height);
  return WriteRows(out, data, width, height, padded != 0);
}

}  // namespace pdfcodecs
