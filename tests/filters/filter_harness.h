// Round trips of the filter functions, shared by the filter tests; the stream and memory
// contract they all keep is in support/filter_contract.h.
#ifndef PDFC_TESTS_FILTERS_FILTER_HARNESS_H
#define PDFC_TESTS_FILTERS_FILTER_HARNESS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "support/filter_contract.h"
#include "support/streams.h"

namespace pdfcodecs_test {

inline Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(gen());
  return b;
}

// Encoding then decoding random data of many lengths, some placed after a prefix, gives
// the data back.
inline void ExpectRoundTrips(FilterFn encode, FilterFn decode, size_t minLength = 0) {
  std::vector<size_t> lengths;
  for (size_t n = minLength; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(1000);
  lengths.push_back(100000);
  for (size_t n : lengths) {
    const Bytes data = RandomBytes(n, static_cast<uint32_t>(n));
    const int64_t start = static_cast<int64_t>(n % 5);
    Bytes placed = RandomBytes(static_cast<size_t>(start), 99);
    placed.insert(placed.end(), data.begin(), data.end());
    pdfcodecs::DSizedMemoryBlock in, encoded, decoded;
    Fill(in, placed);
    ASSERT_EQ(pdfcodecs::kOk, encode(&encoded, &in, static_cast<int32_t>(n), start)) << n;
    encoded.Seek(pdfcodecs::kSeekSet, 0);
    ASSERT_EQ(pdfcodecs::kOk,
              decode(&decoded, &encoded, static_cast<int32_t>(encoded.GetSize()), 0))
        << n;
    EXPECT_EQ(data, Contents(decoded)) << n;
  }
}

}  // namespace pdfcodecs_test

#endif
