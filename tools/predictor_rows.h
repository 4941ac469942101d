// Row predictors around a filter (TIFF horizontal differencing and the PNG filters): rows
// split, predicted before encoding and reconstructed after decoding with the library's
// row functions.
#ifndef PDFC_TOOLS_PREDICTOR_ROWS_H
#define PDFC_TOOLS_PREDICTOR_ROWS_H

#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"
#include "write_only_stream.h"

namespace pdfcodecs_tool {

constexpr int32_t kPredictorNone = 1;
constexpr int32_t kPredictorTiff = 2;
constexpr int32_t kPredictorPngFirst = 10;

struct RowGeometry {
  int32_t predictor = kPredictorNone;
  int32_t colors = 1;
  int32_t bitsPerComponent = 8;
  int32_t columns = 1;
  uint32_t rowBytes = 1;        // one row, without its filter-type byte
  uint8_t bitsPerPixelArg = 8;  // what the PNG row functions take: the same left-byte distance

  bool Png() const { return predictor >= kPredictorPngFirst; }
  // PNG rows carry a filter-type byte first; TIFF rows are the row's bytes alone.
  uint32_t HeadBytes() const { return Png() ? 1 : 0; }
};

inline bool UsesPngPredictor(const Settings& s) {
  return s.Get(kKeyPredictor) >= kPredictorPngFirst;
}

// Predictor 2 or a PNG predictor: the data is rows.
inline bool UsesRowPredictor(const Settings& s) {
  return s.Get(kKeyPredictor) == kPredictorTiff || UsesPngPredictor(s);
}

// The rows of Colors x BitsPerComponent x Columns; false (with why) when a pixel is wider
// than the PNG row functions can take.
bool MakeRowGeometry(const Settings& s, RowGeometry* geometry, std::string* why);

// The Predict_PNG_row mask of a PNG predictor value (10..15).
uint8_t PredictorMask(int32_t predictor);

// Predicts `length` bytes of `in` from `start` row by row and writes each row (PNG: with
// its type byte) to `out`. `length` must be a whole number of rows. A result code.
int32_t PredictRows(const RowGeometry& geometry, uint8_t mask, pdfcodecs::DSIO* out,
                    pdfcodecs::DSIO* in, int32_t length, int64_t start);

// A write-only stream taking predicted rows (PNG: type byte first) and writing the
// reconstructed rows to `target` as each one completes.
class UnpredictingSink : public WriteOnlyStream {
 public:
  UnpredictingSink(const RowGeometry& geometry, pdfcodecs::DSIO* target);

  // Once the filter is done: a short last row is reconstructed as far as it goes. 0, a
  // write failure, or kWarnDamaged with `note` telling what was wrong with the rows.
  int32_t Finish(std::string* note);

  int64_t Write(const void* buf, int32_t len) override;

 private:
  int64_t CompleteRow();
  // The bytes of `bytes` received that can be reconstructed exactly.
  uint32_t WholeBytes(uint32_t bytes) const;

  RowGeometry geometry_;
  pdfcodecs::DSIO* target_;
  uint32_t head_;
  std::vector<uint8_t> row_;    // head (PNG type byte) + predicted bytes of the row being filled
  std::vector<uint8_t> prior_;  // head slot + the previous reconstructed row
  uint32_t filled_ = 0;
  int64_t rows_ = 0;
  int64_t unknownTypes_ = 0;
  int64_t firstUnknownRow_ = -1;
};

}  // namespace pdfcodecs_tool

#endif
