/*
 * Works out where the rows of a two-colour picture lie in an input and how many there are, from a
 * PBM header or from the Columns and Rows settings. One path loads the entire input and the other
 * just its head, but both end in FindBilevelRows with the full input length, so an early check and
 * the later encoding judge the input by the same rules. Failures travel as result codes, with a
 * text for the user where the caller takes one.
 */
#include "bilevel_input.h"

#include <algorithm>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {

using pdfcodecs::DSIO;

std::string Count(const char* what, int64_t n) {
  return std::to_string(n) + " " + what;
}

namespace {

int32_t PbmRows(const Settings& s, const uint8_t* head, size_t headSize, int64_t length,
                BilevelRows* r, std::string* why) {
  PbmHeader h;
  if (!ReadPbmHeader(head, headSize, &h, why)) return pdfcodecs::kErrFormat;
  const int32_t maxColumns = KeyInfo(kKeyColumns).max;
  if (h.width > static_cast<uint32_t>(maxColumns)) {
    *why = "the PBM image is " + Count("pixels", h.width) + " wide; at most " +
           std::to_string(maxColumns) + " can be encoded";
    return pdfcodecs::kErrLimits;
  }
  // A setting of 0 counts as not given, so --Rows=0 goes with a PBM of any height, while --Rows=10
  // is refused for one of 12 rows.
  for (const KeyId key : {kKeyColumns, kKeyRows}) {
    const uint32_t own = key == kKeyColumns ? h.width : h.height;
    if (s.Given(key) && s.Get(key) != 0 && static_cast<uint32_t>(s.Get(key)) != own) {
      *why = "--" + std::string(KeyInfo(key).name) + "=" + std::to_string(s.Get(key)) +
             " disagrees with the PBM header (" + std::to_string(own) + ")";
      return pdfcodecs::kErrArgument;
    }
  }
  *r = {true, h.width, h.height, h.dataOffset};
  // The lengths are compared signed, so a header reaching past the input gives a negative
  // remainder and fails. A 10 x 3 picture needs 3 rows of 2 bytes; bytes beyond those 6 are
  // accepted.
  if (length - static_cast<int64_t>(h.dataOffset) < static_cast<int64_t>(r->Bytes())) {
    *why = "the PBM file holds " +
           Count("bytes of rows", std::max<int64_t>(length - h.dataOffset, 0)) + ", fewer than " +
           Count("rows", h.height) + " of " + Count("bytes", h.RowBytes());
    return pdfcodecs::kErrEndOfData;
  }
  return pdfcodecs::kOk;
}

// The stride divides the length below, so Columns must be at least 1 here.
int32_t RawRows(const Settings& s, int64_t length, BilevelRows* r, std::string* why) {
  const uint32_t columns = static_cast<uint32_t>(s.Get(kKeyColumns));
  const int64_t stride = (columns + 7) / 8;
  const std::string shape = Count("bytes", stride) + " (Columns=" + std::to_string(columns) +
                            " pixels, padded to a byte)";
  *r = {false, columns, static_cast<uint32_t>(s.Get(kKeyRows)), 0};
  // With Rows set, a longer input passes and its surplus stays outside the rows.
  if (r->rows > 0) {
    if (length >= static_cast<int64_t>(r->Bytes())) return pdfcodecs::kOk;
    *why = "the input holds " + Count("bytes", length) +
           ", fewer than Rows=" + std::to_string(r->rows) + " rows of " + shape;
    return pdfcodecs::kErrEndOfData;
  }
  // With Rows 0 the length decides: at 1728 columns a row takes 216 bytes, so 648 bytes make 3
  // rows and 700 are refused. An empty input gives 0 rows and succeeds.
  if (length % stride != 0) {
    *why = "the input of " + Count("bytes", length) + " is not a whole number of rows of " + shape +
           "; give Rows to encode fewer";
    return pdfcodecs::kErrArgument;
  }
  r->rows = static_cast<uint32_t>(length / stride);
  return pdfcodecs::kOk;
}

}  // namespace

int32_t FindBilevelRows(const Settings& s, const uint8_t* head, size_t headSize, int64_t length,
                        BilevelRows* r, std::string* why) {
  return LooksLikePbm(head, headSize) ? PbmRows(s, head, headSize, length, r, why)
                                      : RawRows(s, length, r, why);
}

int32_t ReadInputRange(DSIO* in, int64_t start, int32_t length, std::vector<uint8_t>* data) {
  const int64_t seek = in->Seek(pdfcodecs::kSeekSet, start);
  if (seek < 0) return pdfcodecs::CodeOf(seek);
  // Resized after the seek, so a failed seek leaves the caller's buffer as it was.
  data->resize(static_cast<size_t>(length));
  if (length == 0) return pdfcodecs::kOk;
  const int64_t got = in->Read(data->data(), length);
  return got < 0 ? pdfcodecs::CodeOf(got) : pdfcodecs::kOk;
}

int32_t ReadBilevelInput(DSIO* in, int32_t length, int64_t start, const Settings& s,
                         std::vector<uint8_t>* data, BilevelRows* rows) {
  const int32_t r = ReadInputRange(in, start, length, data);
  if (pdfcodecs::Failed(r)) return r;
  // The text is dropped; callers of this function get the code alone.
  std::string why;
  return FindBilevelRows(s, data->data(), std::min(data->size(), kMaxPbmHeader), length, rows,
                         &why);
}

int32_t ReadInputHead(DSIO* in, int64_t length, int64_t start, std::vector<uint8_t>* head,
                      std::string* why) {
  const int32_t headSize = static_cast<int32_t>(std::min<int64_t>(length, kMaxPbmHeader));
  const int32_t r = ReadInputRange(in, start, headSize, head);
  if (pdfcodecs::Failed(r)) *why = "cannot read the input";
  return r;
}

int32_t CheckBilevelInput(const Settings& s, DSIO* in, int64_t length, int64_t start,
                          std::string* why) {
  std::vector<uint8_t> head;
  const int32_t r = ReadInputHead(in, length, start, &head, why);
  if (pdfcodecs::Failed(r)) return r;
  BilevelRows rows;
  // The full length goes in beside the short head, since the row count is checked against the
  // whole input.
  return FindBilevelRows(s, head.data(), head.size(), length, &rows, why);
}

}  // namespace pdfcodecs_tool
