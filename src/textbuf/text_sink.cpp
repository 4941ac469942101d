/*
 * Writes a run of one character by filling a stack area once and sending it through Put in pieces
 * until the count is used up.
 */
#include "textbuf/text_sink.h"

#include <cstring>

namespace pdfcodecs {

int32_t TextSink::PutRepeated(char c, uint64_t count, size_t piece) {
  if (piece == 0 || piece > kMaxPiece) piece = kMaxPiece;
  char area[kMaxPiece];
  std::memset(area, c, piece);
  while (count > 0) {
    const size_t n = count < piece ? static_cast<size_t>(count) : piece;
    const int32_t r = Put(area, n);
    if (Failed(r)) return r;
    count -= n;
  }
  return kOk;
}

}  // namespace pdfcodecs
