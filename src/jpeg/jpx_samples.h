// Reading and scaling the samples of a decoded JPEG 2000 component.
#ifndef PDFC_JPEG_JPX_SAMPLES_H
#define PDFC_JPEG_JPX_SAMPLES_H

#include <openjpeg.h>

#include <cstdint>

namespace pdfcodecs {

// A sample as an unsigned value: signed components are moved up by half their range, so a
// shift never meets a negative number.
inline int64_t UnsignedSample(const opj_image_comp_t& c, int32_t v) {
  return c.sgnd ? int64_t{v} + (int64_t{1} << (c.prec - 1)) : int64_t{v};
}

// One byte from a sample of `prec` bits by shifting: the low byte at 8 bits, shifted up
// below, down above.
inline uint8_t ShiftedTo8(uint32_t prec, int64_t v) {
  if (prec < 8) return static_cast<uint8_t>(static_cast<uint64_t>(v) << (8 - prec));
  return static_cast<uint8_t>(static_cast<uint64_t>(v) >> (prec - 8));
}

// One byte from a sample of `prec` bits by scaling its range onto 0..255 (rounded).
inline uint8_t ScaledTo8(uint32_t prec, int64_t v) {
  const int64_t max = (int64_t{1} << prec) - 1;
  if (v <= 0) return 0;
  if (v >= max) return 255;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

inline bool SameGeometry(const opj_image_comp_t& a, const opj_image_comp_t& b) {
  return a.w == b.w && a.h == b.h && a.prec == b.prec;
}

}  // namespace pdfcodecs

#endif
