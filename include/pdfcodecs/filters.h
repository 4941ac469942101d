// The simple stream filters: ASCII hex and base-85, run-length, PNG row predictors and
// Flate. Each filter function reads `length` bytes of `in` from byte position `start` and
// writes to `out`, returning a result code (results.h).
#ifndef PDFCODECS_FILTERS_H
#define PDFCODECS_FILTERS_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"

namespace pdfcodecs {

// ASCIIHexDecode and ASCII85Decode.
PDFC_API int32_t ASCIIHEXDecode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t asciihex_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t ASCII85Decode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t ascii85_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);

// RunLengthDecode.
PDFC_API int32_t rle_encode(DSIO* out, DSIO* in, int32_t length, int64_t start);
PDFC_API int32_t rle_decode(DSIO* out, DSIO* in, int32_t length, int64_t start);

// PNG row predictors (filter method 0).
// Filter types of a row.
constexpr uint8_t kPngNone = 0;
constexpr uint8_t kPngSub = 1;
constexpr uint8_t kPngUp = 2;
constexpr uint8_t kPngAverage = 3;
constexpr uint8_t kPngPaeth = 4;
// Filter mask bits of Predict_PNG_row.
constexpr uint8_t kPngMaskNone = 0x08;
constexpr uint8_t kPngMaskSub = 0x10;
constexpr uint8_t kPngMaskUp = 0x20;
constexpr uint8_t kPngMaskAverage = 0x40;
constexpr uint8_t kPngMaskPaeth = 0x80;
constexpr uint8_t kPngMaskAll = 0xF8;

// Undoes filter `type` on the `rowBytes` bytes of `row` in place; `prior` is the previous
// reconstructed row (zeros before the first). Types 0 and above 4 leave the row unchanged.
PDFC_API void UnPredict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row,
                                uint8_t* prior, uint8_t type);
// Chooses a filter among `filters` for row[1..rowBytes] and applies it; row[0] gets the type.
// rows[0] holds the previous raw row (and gets this one); rows[1..4] are work rows whose
// byte 0 holds 1, 2, 3, 4. Each buffer has rowBytes + 1 bytes.
PDFC_API void Predict_PNG_row(uint32_t rowBytes, uint8_t bitsPerPixel, uint8_t* row, uint8_t** rows,
                              uint8_t filters);

// FlateDecode.
PDFC_API int32_t InflateBuff(DSIO* out, DSIO* in, int32_t length, int64_t start);
// `level`: -1 for zlib's default, 0 to 9.
PDFC_API int32_t DeflateBuff(DSIO* out, DSIO* in, int32_t level, int32_t length, int64_t start);
// zlib's CRC-32 continued from `crc`; a null `data` gives 0.
PDFC_API uint32_t DS_crc32(uint32_t crc, const unsigned char* data, uint32_t len);

}  // namespace pdfcodecs

#endif
