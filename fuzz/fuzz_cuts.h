// Piece sizes for the fuzz targets that feed a codec in pieces: 1 to `most`, drawn from a
// small generator seeded by the input.
#ifndef PDFC_FUZZ_FUZZ_CUTS_H
#define PDFC_FUZZ_FUZZ_CUTS_H

#include <cstdint>

namespace pdfcodecs_fuzz {

class Cuts {
 public:
  Cuts(uint32_t seed, uint32_t most) : s_(seed | 1), most_(most) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return 1 + s_ % most_;
  }

 private:
  uint32_t s_;
  uint32_t most_;
};

}  // namespace pdfcodecs_fuzz

#endif
