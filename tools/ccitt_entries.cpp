/*
 * Fits the library's CCITT fax coder to the tool's common entry signature, taking the PDF
 * parameters out of Settings. Decoding passes the streams straight to the library and turns its
 * damage counts into a warning. Encoding loads its input through ReadBilevelInput first, brings
 * the bits to the encoder's polarity and compresses them from a memory stream.
 */
#include "ccitt_entries.h"

#include <algorithm>
#include <vector>

#include "bilevel_input.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

}  // namespace

// Drops the wording but not the verdict: repaired damage still comes back as kWarnDamaged.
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
  // A hard failure keeps its own code whatever was counted; otherwise either count above zero is
  // enough for the warning.
  if (Failed(r) || (damage.damagedRows == 0 && damage.invalidCodes == 0)) return r;
  *note = Count(damage.damagedRows == 1 ? "damaged row" : "damaged rows", damage.damagedRows) +
          " repaired (" +
          Count(damage.invalidCodes == 1 ? "invalid code" : "invalid codes", damage.invalidCodes) +
          " dropped)";
  return pdfcodecs::kWarnDamaged;
}

int32_t CcittEncodeEntry(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  std::vector<uint8_t> data;
  BilevelRows rows;
  const int32_t r = ReadBilevelInput(in, length, start, s, &data, &rows);
  if (Failed(r)) return r;
  // The encoder takes 1 bits as white.
  const bool invert = rows.pbm || s.Get(kKeyBlackIs1);
  uint8_t* first = data.data() + rows.offset;
  // PBM stores black as 1, so its byte 0x80 becomes 0x7F here. Padding bits flip along with the
  // pixels.
  if (invert)
    std::transform(first, first + rows.Bytes(), first, [](uint8_t b) { return uint8_t(~b); });
  DSizedMemoryBlock packed;
  packed.Create(0, static_cast<uint32_t>(rows.Bytes()));
  // With no rows the stream stays empty, and the encoder still runs on it.
  if (rows.Bytes()) {
    const int64_t w = packed.Write(first, static_cast<int32_t>(rows.Bytes()));
    if (w < 0) return pdfcodecs::CodeOf(w);
  }
  // Columns and rows come from what was read, not from the settings, so a PBM's own size counts.
  return pdfcodecs::Compress_CCITT(out, &packed, rows.columns, rows.rows, s.Get(kKeyK),
                                   s.Get(kKeyEndOfLine), s.Get(kKeyEncodedByteAlign),
                                   s.Get(kKeyEndOfBlock));
}

PictureShape CcittPicture(const Settings& s) {
  // Starts from fresh defaults, so that of the caller's geometry only Columns carries over; 1728
  // columns make rows of 216 bytes.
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
  return CheckBilevelInput(s, in, length, start, why);
}

}  // namespace pdfcodecs_tool
