// Deterministic random numbers and run-length-like bytes for the bitmap tests.
#ifndef PDFC_TESTS_RASTER_RANDOM_BYTES_H
#define PDFC_TESTS_RASTER_RANDOM_BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdfcodecs_test {

// Marsaglia's xorshift: the same sequence on every run for a seed.
class XorShift {
 public:
  explicit XorShift(uint32_t seed) : s_(seed) {}
  uint32_t operator()() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }

 private:
  uint32_t s_;
};

// Bytes among which a quarter are 0, 1 or 2, so run-length codes of every kind turn up.
inline std::vector<uint8_t> RunLengthNoise(XorShift& next, size_t size) {
  std::vector<uint8_t> data(size);
  for (uint8_t& b : data) b = static_cast<uint8_t>(next() % 4 == 0 ? next() % 3 : next());
  return data;
}

}  // namespace pdfcodecs_test

#endif
