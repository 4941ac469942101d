#include "ccitt_entries.h"

#include <algorithm>
#include <vector>

#include "pbm_input.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

// The rows to encode, found from the input's first bytes and its length.
struct FaxRows {
  bool pbm = false;  // PBM rows: 1 is black
  uint32_t columns = 0;
  uint32_t rows = 0;
  size_t offset = 0;  // of the first row in the input
  size_t Bytes() const { return static_cast<size_t>(rows) * ((columns + 7) / 8); }
};

std::string Count(const char* what, int64_t n) {
  return std::to_string(n) + " " + what;
}

int32_t PbmRows(const Settings& s, const uint8_t* head, size_t headSize, int64_t length, FaxRows* r,
                std::string* why) {
  PbmHeader h;
  if (!ReadPbmHeader(head, headSize, &h, why)) return pdfcodecs::kErrFormat;
  const int32_t maxColumns = KeyInfo(kKeyColumns).max;
  if (h.width > static_cast<uint32_t>(maxColumns)) {
    *why = "the PBM image is " + Count("pixels", h.width) + " wide; at most " +
           std::to_string(maxColumns) + " can be encoded";
    return pdfcodecs::kErrLimits;
  }
  for (const KeyId key : {kKeyColumns, kKeyRows}) {
    const uint32_t own = key == kKeyColumns ? h.width : h.height;
    if (s.Given(key) && s.Get(key) != 0 && static_cast<uint32_t>(s.Get(key)) != own) {
      *why = "--" + std::string(KeyInfo(key).name) + "=" + std::to_string(s.Get(key)) +
             " disagrees with the PBM header (" + std::to_string(own) + ")";
      return pdfcodecs::kErrArgument;
    }
  }
  *r = {true, h.width, h.height, h.dataOffset};
  if (length - static_cast<int64_t>(h.dataOffset) < static_cast<int64_t>(r->Bytes())) {
    *why = "the PBM file holds " +
           Count("bytes of rows", std::max<int64_t>(length - h.dataOffset, 0)) + ", fewer than " +
           Count("rows", h.height) + " of " + Count("bytes", h.RowBytes());
    return pdfcodecs::kErrEndOfData;
  }
  return pdfcodecs::kOk;
}

int32_t RawRows(const Settings& s, int64_t length, FaxRows* r, std::string* why) {
  const uint32_t columns = static_cast<uint32_t>(s.Get(kKeyColumns));
  const int64_t stride = (columns + 7) / 8;
  const std::string shape = Count("bytes", stride) + " (Columns=" + std::to_string(columns) +
                            " pixels, padded to a byte)";
  *r = {false, columns, static_cast<uint32_t>(s.Get(kKeyRows)), 0};
  if (r->rows > 0) {
    if (length >= static_cast<int64_t>(r->Bytes())) return pdfcodecs::kOk;
    *why = "the input holds " + Count("bytes", length) +
           ", fewer than Rows=" + std::to_string(r->rows) + " rows of " + shape;
    return pdfcodecs::kErrEndOfData;
  }
  if (length % stride != 0) {
    *why = "the input of " + Count("bytes", length) + " is not a whole number of rows of " + shape +
           "; give Rows to encode fewer";
    return pdfcodecs::kErrArgument;
  }
  r->rows = static_cast<uint32_t>(length / stride);
  return pdfcodecs::kOk;
}

int32_t FindRows(const Settings& s, const uint8_t* head, size_t headSize, int64_t length,
                 FaxRows* r, std::string* why) {
  return LooksLikePbm(head, headSize) ? PbmRows(s, head, headSize, length, r, why)
                                      : RawRows(s, length, r, why);
}

// Reads `length` bytes from `start`; 0 or the stream's code.
int32_t ReadRange(DSIO* in, int64_t start, int32_t length, std::vector<uint8_t>* data) {
  const int64_t seek = in->Seek(pdfcodecs::kSeekSet, start);
  if (seek < 0) return pdfcodecs::CodeOf(seek);
  data->resize(static_cast<size_t>(length));
  if (length == 0) return pdfcodecs::kOk;
  const int64_t got = in->Read(data->data(), length);
  return got < 0 ? pdfcodecs::CodeOf(got) : pdfcodecs::kOk;
}

}  // namespace

int32_t CcittDecodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::string note;
  return CcittDecodeNoting(out, in, length, start, s, &note);
}

// DamagedRowsBeforeError is taken and has no effect: the decoder repairs every row.
int32_t CcittDecodeNoting(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s,
                          std::string* note) {
  pdfcodecs::CCITTDamage damage;
  const int32_t r = pdfcodecs::Decompress_CCITT_2(
      out, in, start, length, s.Get(kKeyK), s.Get(kKeyEndOfLine), s.Get(kKeyEncodedByteAlign),
      s.Get(kKeyColumns), s.Get(kKeyRows), s.Get(kKeyEndOfBlock), s.Get(kKeyBlackIs1), &damage);
  if (Failed(r) || (damage.damagedRows == 0 && damage.invalidCodes == 0)) return r;
  *note = Count(damage.damagedRows == 1 ? "damaged row" : "damaged rows", damage.damagedRows) +
          " repaired (" +
          Count(damage.invalidCodes == 1 ? "invalid code" : "invalid codes", damage.invalidCodes) +
          " dropped)";
  return pdfcodecs::kWarnDamaged;
}

int32_t CcittEncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::vector<uint8_t> data;
  int32_t r = ReadRange(in, start, length, &data);
  if (Failed(r)) return r;
  FaxRows rows;
  std::string why;
  r = FindRows(s, data.data(), std::min(data.size(), kMaxPbmHeader), length, &rows, &why);
  if (Failed(r)) return r;
  // The encoder takes 1 bits as white.
  const bool invert = rows.pbm || s.Get(kKeyBlackIs1);
  uint8_t* first = data.data() + rows.offset;
  if (invert)
    std::transform(first, first + rows.Bytes(), first, [](uint8_t b) { return uint8_t(~b); });
  DSizedMemoryBlock packed;
  packed.Create(0, static_cast<uint32_t>(rows.Bytes()));
  if (rows.Bytes()) {
    const int64_t w = packed.Write(first, static_cast<int32_t>(rows.Bytes()));
    if (w < 0) return pdfcodecs::CodeOf(w);
  }
  return pdfcodecs::Compress_CCITT(out, &packed, rows.columns, rows.rows, s.Get(kKeyK),
                                   s.Get(kKeyEndOfLine), s.Get(kKeyEncodedByteAlign),
                                   s.Get(kKeyEndOfBlock));
}

PictureShape CcittPicture(const Settings& s) {
  Settings bilevel;
  bilevel.Set(kKeyColors, 1);
  bilevel.Set(kKeyBitsPerComponent, 1);
  bilevel.Set(kKeyColumns, s.Get(kKeyColumns));
  PictureShape shape;
  std::string why;
  MakeRowGeometry(bilevel, &shape.geometry, &why);  // one bit per pixel always fits
  shape.blackIs1 = s.Get(kKeyBlackIs1) != 0;
  return shape;
}

int32_t CcittCheckInput(Command direction, const Settings& s, DSIO* in, int64_t length,
                        int64_t start, std::string* why) {
  if (direction != Command::kEncode) return pdfcodecs::kOk;
  std::vector<uint8_t> head;
  const int32_t headSize = static_cast<int32_t>(std::min<int64_t>(length, kMaxPbmHeader));
  int32_t r = ReadRange(in, start, headSize, &head);
  if (Failed(r)) {
    *why = "cannot read the input";
    return r;
  }
  FaxRows rows;
  return FindRows(s, head.data(), head.size(), length, &rows, why);
}

}  // namespace pdfcodecs_tool
