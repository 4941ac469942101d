// Damaged entropy-coded data before a restart marker: the bytes the decoder passes over to
// reach the marker must not depend on where the caller's buffers end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "jpeg/jfif_test_support.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

using jfif_test::Bytes;
using jfif_test::FixturePath;
using jfif_test::ReadFile;

// The linear output of `data` given in two buffers split at `split`.
std::vector<uint8_t> RowsSplitAt(const Bytes& data, size_t split) {
  DJFIFDecoder d;
  d.SetFlags(0x0F, DJFIFDecoder::kDecode);
  std::vector<uint8_t> area(4096);
  d.InitLinearOutputBuffer();
  d.SetOutputBuffer(area.data(), static_cast<uint32_t>(area.size()));
  std::vector<uint8_t> piece;
  size_t at = 0;
  for (int calls = 0; calls < 100000 && d.ProcessDecode() == kNeedInput && at < data.size();
       ++calls) {
    const size_t end = at == 0 ? split : data.size();
    piece.assign(data.begin() + at, data.begin() + end);
    d.SetInputBuffer(piece.data(), static_cast<uint32_t>(piece.size()), 0xFFFFFFFF);
    at = end;
  }
  return std::vector<uint8_t>(area.begin(), area.begin() + d.GetLastWritten());
}

// A 17 x 9 4:2:0 frame with a restart interval of one MCU whose first interval ends in
// garbage holding a stuffed 0xFF 0x00 before its RST0 (found by the fuzzer: split two bytes
// before the stuffed byte, the search stopped at it and the second interval was lost).
TEST(JfifRestart, GarbageBeforeARestartMarkerIsPassedOverAtEverySplit) {
  const Bytes data = ReadFile(FixturePath("restart-garbage-before-rst.jpg"));
  ASSERT_FALSE(data.empty());
  const std::vector<uint8_t> whole = RowsSplitAt(data, data.size());
  ASSERT_EQ(17u * 9 * 3, whole.size());
  for (size_t split = 1; split < data.size(); ++split)
    ASSERT_EQ(whole, RowsSplitAt(data, split)) << "split at " << split;
}

}  // namespace
}  // namespace pdfcodecs
