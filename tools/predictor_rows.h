// PNG predictors around a filter: rows split, filtered before encoding and reconstructed
// after decoding with the library's row functions.
#ifndef PDFC_TOOLS_PREDICTOR_ROWS_H
#define PDFC_TOOLS_PREDICTOR_ROWS_H

#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

constexpr int32_t kPredictorNone = 1;
constexpr int32_t kPredictorTiff = 2;
constexpr int32_t kPredictorPngFirst = 10;

struct RowGeometry {
  int32_t colors = 1;
  int32_t bitsPerComponent = 8;
  int32_t columns = 1;
  uint32_t rowBytes = 1;        // one row, without its filter-type byte
  uint8_t bitsPerPixelArg = 8;  // what the row functions take: the same left-byte distance
};

inline bool UsesPngPredictor(const Settings& s) {
  return s.Get(kKeyPredictor) >= kPredictorPngFirst;
}

// The rows of Colors x BitsPerComponent x Columns; false (with why) when a pixel is wider
// than the row functions can take.
bool MakeRowGeometry(const Settings& s, RowGeometry* geometry, std::string* why);

// The Predict_PNG_row mask of a PNG predictor value (10..15).
uint8_t PredictorMask(int32_t predictor);

// Filters `length` bytes of `in` from `start` row by row and writes each row with its type
// byte to `out`. `length` must be a whole number of rows. A result code.
int32_t PredictRows(const RowGeometry& geometry, uint8_t mask, pdfcodecs::DSIO* out,
                    pdfcodecs::DSIO* in, int32_t length, int64_t start);

// A write-only stream taking predicted rows (type byte first) and writing the reconstructed
// rows to `target` as each one completes.
class UnpredictingSink : public pdfcodecs::DSIO {
 public:
  UnpredictingSink(const RowGeometry& geometry, pdfcodecs::DSIO* target);

  // Once the filter is done: a short last row is reconstructed as far as it goes. 0, a
  // write failure, or kWarnDamaged with `note` telling what was wrong with the rows.
  int32_t Finish(std::string* note);

  int64_t GetPosition() override { return accepted_; }
  int64_t GetSize() override { return accepted_; }
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;

 private:
  int64_t CompleteRow();

  RowGeometry geometry_;
  pdfcodecs::DSIO* target_;
  std::vector<uint8_t> row_;    // type byte + filtered bytes of the row being filled
  std::vector<uint8_t> prior_;  // type slot + the previous reconstructed row
  uint32_t filled_ = 0;
  int64_t accepted_ = 0;
  int64_t rows_ = 0;
  int64_t unknownTypes_ = 0;
  int64_t firstUnknownRow_ = -1;
};

}  // namespace pdfcodecs_tool

#endif
