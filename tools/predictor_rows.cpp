/*
 * Runs row predictors on both sides of a filter. MakeRowGeometry turns the settings into row and
 * pixel sizes, which the other code relies on. PredictRows then reads whole rows and writes them
 * predicted, while UnpredictingSink collects predicted bytes, rebuilds each row once it is full
 * and needs a closing Finish for a short last row. PNG rows have a type byte in front and TIFF
 * rows have none; HeadBytes carries that difference through both directions.
 */
#include "predictor_rows.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::CodeOf;
using pdfcodecs::DSIO;

// The PNG row functions take the pixel width as 8 bits; wider pixels keep their byte
// distance.
constexpr int32_t kMaxBitsPerPixel = 256;

// Indexed by the predictor less kPredictorPngFirst, so the order matters: 12 gives index 2, the Up
// mask, and 15 the mask of all filters.
constexpr uint8_t kPredictorMasks[] = {
    pdfcodecs::kPngMaskNone,    pdfcodecs::kPngMaskSub,   pdfcodecs::kPngMaskUp,
    pdfcodecs::kPngMaskAverage, pdfcodecs::kPngMaskPaeth, pdfcodecs::kPngMaskAll,
};

// Checked settings: the TIFF row functions cannot refuse these rows.
void PredictTiffRow(const RowGeometry& g, uint8_t* row) {
  pdfcodecs::Predict_TIFF_row(static_cast<uint32_t>(g.columns), static_cast<uint32_t>(g.colors),
                              static_cast<uint8_t>(g.bitsPerComponent), row);
}

void UnPredictTiffRow(const RowGeometry& g, uint8_t* row) {
  pdfcodecs::UnPredict_TIFF_row(static_cast<uint32_t>(g.columns), static_cast<uint32_t>(g.colors),
                                static_cast<uint8_t>(g.bitsPerComponent), row);
}

}  // namespace

bool MakeRowGeometry(const Settings& s, RowGeometry* g, std::string* why) {
  g->predictor = s.Get(kKeyPredictor);
  g->colors = s.Get(kKeyColors);
  g->bitsPerComponent = s.Get(kKeyBitsPerComponent);
  g->columns = s.Get(kKeyColumns);
  const int32_t bitsPerPixel = g->colors * g->bitsPerComponent;
  if (g->Png() && bitsPerPixel > kMaxBitsPerPixel) {
    *why = "Colors x BitsPerComponent is " + std::to_string(bitsPerPixel) +
           " bits per pixel, more than " + std::to_string(kMaxBitsPerPixel);
    return false;
  }
  const int32_t bytesPerPixel = (bitsPerPixel + 7) / 8;
  // 256 bits do not fit the 8-bit argument, so a value with the same byte distance stands in: 32
  // bytes give 32 * 8 - 7 = 249, which rounds up to 32 bytes again. TIFF rows do not use this
  // field.
  if (g->Png())
    g->bitsPerPixelArg =
        static_cast<uint8_t>(bitsPerPixel < 256 ? bitsPerPixel : bytesPerPixel * 8 - 7);
  // Rows end on a byte boundary: 3 colours of 4 bits in 5 columns are 60 bits, so 8 bytes. The
  // product is taken in 64 bits because many columns could overflow 32.
  g->rowBytes = static_cast<uint32_t>((static_cast<int64_t>(bitsPerPixel) * g->columns + 7) / 8);
  return true;
}

// Values outside 10..15 get the mask of all filters.
uint8_t PredictorMask(int32_t predictor) {
  const int32_t index = predictor - kPredictorPngFirst;
  return index >= 0 && index < 6 ? kPredictorMasks[index] : pdfcodecs::kPngMaskAll;
}

int32_t PredictRows(const RowGeometry& g, uint8_t mask, DSIO* out, DSIO* in, int32_t length,
                    int64_t start) {
  const uint32_t n = g.rowBytes;
  if (length < 0 || length % n != 0) return pdfcodecs::kErrArgument;
  int64_t r = in->Seek(pdfcodecs::kSeekSet, start);
  if (r < 0) return CodeOf(r);

  const uint32_t head = g.HeadBytes();
  // One byte more than the row: the data sits at index 1 and index 0 is the slot for the PNG type
  // byte.
  std::vector<uint8_t> row(n + 1);
  // Zeroed because the first row has no row above it and is predicted from zeros. The loop below
  // never refreshes rows[0] itself; it leaves that to Predict_PNG_row.
  std::vector<std::vector<uint8_t>> work(5, std::vector<uint8_t>(n + 1, 0));
  uint8_t* rows[5];
  for (uint8_t i = 0; i < 5; ++i) {
    work[i][0] = i;  // the work rows carry their filter type; rows[0] is the previous row
    rows[i] = work[i].data();
  }
  for (int32_t left = length; left > 0; left -= static_cast<int32_t>(n)) {
    r = in->Read(row.data() + 1, static_cast<int32_t>(n));
    if (r < 0) return CodeOf(r);
    if (g.Png()) {
      pdfcodecs::Predict_PNG_row(n, g.bitsPerPixelArg, row.data(), rows, mask);
    } else {
      PredictTiffRow(g, row.data() + 1);
    }
    // PNG writes n + 1 bytes from index 0, TIFF n bytes from index 1.
    r = out->Write(row.data() + 1 - head, static_cast<int32_t>(n + head));
    if (r < 0) return CodeOf(r);
  }
  return pdfcodecs::kOk;
}

UnpredictingSink::UnpredictingSink(const RowGeometry& geometry, DSIO* target)
    : geometry_(geometry),
      target_(target),
      head_(geometry.HeadBytes()),
      row_(geometry.rowBytes + head_),
      prior_(geometry.rowBytes + head_, 0) {}

// Row ends need not match write ends: with 8-byte PNG rows, 20 bytes complete two rows of 9 and
// leave 2 waiting. A failed target write returns at once, and Finish does not report it later, so
// the caller must heed this result.
int64_t UnpredictingSink::Write(const void* buf, int32_t len) {
  if (len < 0 || (len > 0 && !buf)) return pdfcodecs::StreamFailure(pdfcodecs::kErrArgument);
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  const uint32_t rowSize = geometry_.rowBytes + head_;
  for (int32_t left = len; left > 0;) {
    const uint32_t take = std::min<uint32_t>(rowSize - filled_, static_cast<uint32_t>(left));
    std::memcpy(row_.data() + filled_, p, take);
    filled_ += take;
    p += take;
    left -= static_cast<int32_t>(take);
    if (filled_ == rowSize) {
      const int64_t r = CompleteRow();
      if (r < 0) return r;
    }
  }
  accepted_ += len;
  return len;
}

int64_t UnpredictingSink::CompleteRow() {
  // Taken before filled_ is reset: a short last row writes just the bytes that arrived, without
  // the padding.
  const uint32_t dataBytes = WholeBytes(filled_ - head_);
  if (geometry_.Png()) {
    const uint8_t type = row_[0];
    // An unknown type is counted and its first row noted, counting from 0, but decoding goes on;
    // Finish reports it.
    if (type > pdfcodecs::kPngPaeth && unknownTypes_++ == 0) firstUnknownRow_ = rows_;
    pdfcodecs::UnPredict_PNG_row(geometry_.rowBytes, geometry_.bitsPerPixelArg, row_.data() + 1,
                                 prior_.data() + 1, type);
  } else {
    UnPredictTiffRow(geometry_, row_.data());
  }
  filled_ = 0;
  ++rows_;
  // The rebuilt row becomes the row above for the next one, and is written from there. row_ now
  // holds stale bytes of an earlier row, which is why Finish has to clear the tail of a short row.
  row_.swap(prior_);
  return target_->Write(prior_.data() + head_, static_cast<int32_t>(dataBytes));
}

// A cut 16-bit TIFF sample has lost the low byte whose carry its high byte needs.
uint32_t UnpredictingSink::WholeBytes(uint32_t bytes) const {
  // Clearing the lowest bit drops an odd byte: 7 bytes received count as 6.
  const bool words = !geometry_.Png() && geometry_.bitsPerComponent == 16;
  return words ? bytes & ~1u : bytes;
}

// Pass an empty `note`: the result is kWarnDamaged whenever it holds text at the end.
int32_t UnpredictingSink::Finish(std::string* note) {
  const uint32_t partial = filled_;
  if (partial > 0) {
    // Each byte depends only on bytes before it and the row above, so zero-padding the
    // rest leaves the bytes we have exactly reconstructed; only the high byte of a cut
    // 16-bit TIFF sample needs the low byte after it too, and is left out.
    std::fill(row_.begin() + partial, row_.end(), 0);
    filled_ = partial;
    // Cannot wrap below zero: a PNG row that has begun holds at least its type byte. If that is
    // all it holds, `have` is 0.
    const uint32_t have = partial - head_;
    const int64_t r = CompleteRow();
    if (r < 0) return CodeOf(r);
    *note = "the last row is short (" + std::to_string(have) + " of " +
            std::to_string(geometry_.rowBytes) +
            " bytes); its bytes were reconstructed as far "
            "as they go";
    if (WholeBytes(have) != have) *note += " (the high byte of its cut last sample left out)";
  }
  if (unknownTypes_ > 0) {
    if (!note->empty()) *note += "; ";
    *note += std::to_string(unknownTypes_) + " row(s) with an unknown filter type, first row " +
             std::to_string(firstUnknownRow_) + ", left as they are";
  }
  return note->empty() ? pdfcodecs::kOk : pdfcodecs::kWarnDamaged;
}

}  // namespace pdfcodecs_tool
