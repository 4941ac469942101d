/*
 * Moves bytes between streams and callers' buffers, counting what is still owed or already written
 * and reducing negative 64-bit stream results to 32-bit codes. StreamSource needs Begin before its
 * first read, since reads go on from the stream's current position. PieceSource keeps its own
 * position and count, and wraps each stream read in a short-lived StreamSource.
 */
#include "frame/stream_io.h"

#include <climits>
#include <cstring>

namespace pdfcodecs {

int64_t ReadWhatIsLeft(DSIO* in, void* buf, int32_t len) {
  const int64_t r = in->Read(buf, len);
  if (r >= 0) return r < len ? r : len;  // a stream that hands over less has ended
  // The lower half holds the bytes left: asked for 100 with 30 left, the first Read takes nothing,
  // the second asks for 30 and 30 is returned.
  const uint32_t left = static_cast<uint32_t>(r);
  // A count left that is not below what was asked cannot be right: keep the failure.
  if (CodeOf(r) != kErrEndOfData || left == 0 || left >= static_cast<uint32_t>(len)) return r;
  if (in->Read(buf, static_cast<int32_t>(left)) < 0) return r;
  return left;
}

int32_t StreamSource::Begin(int64_t start) {
  return CodeOf(in_->Seek(kSeekSet, start));
}

int32_t StreamSource::NextChunkSize(size_t max) const {
  const int64_t n = owed_ < static_cast<int64_t>(max) ? owed_ : static_cast<int64_t>(max);
  // Read takes a 32-bit length, so larger requests are cut here and the caller loops.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int64_t StreamSource::ReadChunk(void* buf, size_t max) {
  const int32_t n = NextChunkSize(max);
  if (n == 0) return 0;
  const int64_t r = in_->Read(buf, n);
  if (r < 0) return CodeOf(r);
  // Subtracts what was asked, not `r`: under the stream contract a short read is a failure and has
  // already returned.
  owed_ -= n;
  return n;
}

int64_t StreamSource::ReadChunkOrRest(void* buf, size_t max) {
  const int32_t n = NextChunkSize(max);
  if (n == 0) return 0;
  const int64_t got = ReadWhatIsLeft(in_, buf, n);
  if (got < 0) return CodeOf(got);
  owed_ -= got;
  return got;
}

int32_t StreamSource::ReadByte(uint8_t* byte) {
  if (owed_ == 0) return kErrEndOfData;
  const int64_t r = in_->Read(byte, 1);
  if (r < 0) return CodeOf(r);
  --owed_;
  return kOk;
}

int64_t PieceSource::ReadChunk(void* buf, size_t max) {
  if (Failed(failure_)) return failure_;
  // A zero-byte chunk would look like the end of the sequence.
  if (max == 0) return kErrArgument;
  while (index_ < count_) {
    if (!entered_) {
      const int32_t r = Enter();
      if (Failed(r)) return failure_ = r;
    }
    if (rest_ > 0) {
      const int64_t n = ReadFromPiece(buf, max);
      if (n < 0) failure_ = static_cast<int32_t>(n);
      return n;
    }
    if (index_ + 1 == count_) break;  // piece() stays at the last piece
    ++index_;
    entered_ = false;
  }
  return 0;
}

int32_t PieceSource::Enter() {
  const SourcePiece& piece = pieces_[index_];
  entered_ = true;
  at_ = 0;
  if (!piece.in) {
    rest_ = static_cast<int64_t>(piece.size);
    return kOk;
  }
  rest_ = piece.length > 0 ? piece.length : 0;
  return CodeOf(piece.in->Seek(kSeekSet, piece.start));
}

int64_t PieceSource::ReadFromPiece(void* buf, size_t max) {
  const SourcePiece& piece = pieces_[index_];
  if (piece.in) {
    // No seek here: each chunk continues where the last one stopped, so nothing else may move this
    // stream while its piece is being read.
    StreamSource source(piece.in, rest_);
    const int64_t n = source.ReadChunkOrRest(buf, max);
    if (n >= 0) rest_ = source.owed();
    return n;
  }
  const size_t n = rest_ < static_cast<int64_t>(max) ? static_cast<size_t>(rest_) : max;
  std::memcpy(buf, piece.data + at_, n);
  at_ += n;
  rest_ -= static_cast<int64_t>(n);
  return static_cast<int64_t>(n);
}

int32_t StreamSink::Write(const void* data, size_t len) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    const int32_t n = len > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(len);
    const int64_t r = out_->Write(p, n);
    if (r < 0) return CodeOf(r);
    // Counted per piece, so after a failure written() still tells how much went out before it.
    written_ += n;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return kOk;
}

}  // namespace pdfcodecs
