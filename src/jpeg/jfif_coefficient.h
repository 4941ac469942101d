// The stored form of a quantised DCT coefficient: 16 bits, as libjpeg keeps them. Every
// coefficient of a conformant 8-bit frame fits; halving the planes of a frame kept as
// coefficients halves the memory each of its scans walks through.
//
// Damaged or hostile data can decode to values that do not fit (a DC prediction summed past
// 32767, a value shifted up by a large Al, a correction of such a value). Those are stored as
// libjpeg stores them: the low 16 bits of the decoded value, read as a signed number, so our
// samples stay the ones libjpeg's coefficients give. The wrap is done on unsigned values.
#ifndef PDFC_JPEG_JFIF_COEFFICIENT_H
#define PDFC_JPEG_JFIF_COEFFICIENT_H

#include <cstdint>

namespace pdfcodecs {

using JfifCoefficient = int16_t;

// The low 16 bits of `value` as a stored coefficient.
inline JfifCoefficient JfifStoredCoefficient(int32_t value) {
  const uint32_t low = static_cast<uint32_t>(value) & 0xFFFFu;
  return static_cast<JfifCoefficient>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000
                                                     : static_cast<int32_t>(low));
}

}  // namespace pdfcodecs

#endif
