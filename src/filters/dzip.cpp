#include "pdfcodecs/dzip.h"

#include <cstring>

#include "frame/owned.h"

namespace pdfcodecs {
namespace {

// The zlib version the wrapper was written against; zlib only checks its major digit.
constexpr char kZlibVersion[] = "1.2.3";

}  // namespace

DZip::DZip() {
  std::memset(&stream, 0, sizeof stream);
  stream.zalloc = &DZip::zalloc;
  stream.zfree = &DZip::zfree;
  stream.opaque = this;
}

DZip::DZip(const DZip& other) : DZip() {
  CopyFrom(other);
}

DZip& DZip::operator=(const DZip& other) {
  if (this != &other) {
    End();
    CopyFrom(other);
  }
  return *this;
}

void DZip::CopyFrom(const DZip& other) {
  z_stream& source = const_cast<z_stream&>(other.stream);  // zlib only reads it
  int r = Z_OK;
  if (!other.IsInited()) {
    stream = source;
    stream.state = Z_NULL;  // no zlib state is running there to share
  } else if (other.IsCompressMode()) {
    r = deflateCopy(&stream, &source);
  } else {
    r = inflateCopy(&stream, &source);
  }
  if (r == Z_OK) {
    flags = other.flags;
    mode = other.mode;
  } else {
    // A failed deflateCopy may leave the source's state in the record: drop it unended.
    std::memset(&stream, 0, sizeof stream);
    stream.zalloc = source.zalloc;
    stream.zfree = source.zfree;
    flags = kFlagCopyFailed;
    mode = kModeNone;
  }
  // The copy allocates for itself where the original did.
  stream.opaque = source.opaque == &other ? this : source.opaque;
}

DZip::~DZip() {
  if (mode != kModeNone && IsInited()) End();
}

voidpf DZip::zalloc(voidpf /*opaque*/, uInt items, uInt size) {
  size_t total = 0;
  if (!CheckedSize(items, size, &total)) return Z_NULL;
  return MKallocI(total, kMKDefaultPool);
}

void DZip::zfree(voidpf /*opaque*/, voidpf address) {
  MKfree(address);
}

int32_t DZip::InitDecompress(uint32_t windowBits) {
  if (CopyFailed()) return Z_STREAM_ERROR;
  if (IsInited()) return -1;
  const int32_t r = inflateInit2_(&stream, static_cast<int>(windowBits), kZlibVersion,
                                  static_cast<int>(sizeof(z_stream)));
  if (r == Z_OK) {
    flags |= kFlagInited;
    mode = kModeDecompress;
  }
  return r;
}

int32_t DZip::InitCompress(int32_t level, int32_t method, int32_t windowBits, int32_t memLevel,
                           int32_t strategy) {
  if (CopyFailed()) return Z_STREAM_ERROR;
  if (IsInited()) {
    // Only the level changes on a running compressor. A decompressor's state is not
    // deflate's, so it is refused here rather than handed to deflateParams.
    if (!IsCompressMode()) return Z_STREAM_ERROR;
    return deflateParams(&stream, level, Z_DEFAULT_STRATEGY);
  }
  const int32_t r = deflateInit2_(&stream, level, method, windowBits, memLevel, strategy,
                                  kZlibVersion, static_cast<int>(sizeof(z_stream)));
  if (r == Z_OK) {
    flags |= kFlagInited;
    mode = kModeCompress;
  }
  return r;
}

// The mode checks give the answer zlib gives for a stream of the other kind, without
// leaning on how zlib lays out its private state.
int32_t DZip::Compress(int32_t flush) {
  return IsCompressMode() ? deflate(&stream, flush) : Z_STREAM_ERROR;
}

int32_t DZip::Decompress(int32_t flush) {
  return IsDecompressMode() ? inflate(&stream, flush) : Z_STREAM_ERROR;
}

int32_t DZip::DecompressSync() {
  return IsDecompressMode() ? inflateSync(&stream) : Z_STREAM_ERROR;
}

int32_t DZip::Procceed(int32_t flush) {
  if (CopyFailed()) return Z_STREAM_ERROR;
  if (!IsInited()) return -1;
  return IsCompressMode() ? deflate(&stream, flush) : inflate(&stream, flush);
}

void DZip::End() {
  if (!IsInited()) return;
  if (IsCompressMode()) {
    deflateEnd(&stream);
  } else {
    inflateEnd(&stream);
  }
  flags &= ~kFlagInited;
  mode = kModeNone;
}

void DZip::Reset() {
  if (!IsInited()) return;
  if (IsCompressMode()) {
    deflateReset(&stream);
  } else {
    inflateReset(&stream);
  }
}

void DZip::SetInBuffer(unsigned char* data, uint32_t len) {
  stream.next_in = data;
  stream.avail_in = len;
}

void DZip::SetOutBuffer(unsigned char* data, uint32_t len) {
  stream.next_out = data;
  stream.avail_out = len;
}

void DZip::SetAvailIn(uint32_t len) {
  stream.avail_in = len;
}

void DZip::SetAvailOut(uint32_t len) {
  stream.avail_out = len;
}

uint32_t DZip::GetAvailIn() const {
  return stream.avail_in;
}

uint32_t DZip::GetAvailOut() const {
  return stream.avail_out;
}

bool DZip::IsInited() const {
  return (flags & kFlagInited) != 0;
}

bool DZip::IsCompressMode() const {
  return mode == kModeCompress;
}

bool DZip::IsDecompressMode() const {
  return mode == kModeDecompress;
}

bool DZip::CopyFailed() const {
  return (flags & kFlagCopyFailed) != 0;
}

}  // namespace pdfcodecs
