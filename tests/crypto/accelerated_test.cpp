// The processor-instruction block functions against the portable ones, on random data.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/block_functions.h"
#include "crypto_support.h"

namespace pdfcodecs_test {
namespace {

using namespace pdfcodecs;

TEST(ShaInstructions, Sha1MatchesPortable) {
  if (!CpuHasShaNi()) GTEST_SKIP() << "no SHA instructions on this processor";
  for (uint32_t blocks = 1; blocks <= 9; ++blocks) {
    const Bytes data = RandomBytes(64 * blocks, blocks);
    uint32_t portable[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    uint32_t fast[5];
    std::memcpy(fast, portable, sizeof fast);
    Sha1CompressPortable(portable, data.data(), blocks);
    Sha1CompressNi(fast, data.data(), blocks);
    ASSERT_EQ(0, std::memcmp(portable, fast, sizeof fast)) << blocks << " blocks";
  }
}

TEST(ShaInstructions, Sha256MatchesPortableOnBytesAndWords) {
  if (!CpuHasShaNi()) GTEST_SKIP() << "no SHA instructions on this processor";
  for (uint32_t blocks = 1; blocks <= 9; ++blocks) {
    const Bytes data = RandomBytes(64 * blocks, 100 + blocks);
    uint32_t portable[8], fast[8];
    const Bytes seed = RandomBytes(sizeof portable, blocks);
    std::memcpy(portable, seed.data(), sizeof portable);
    std::memcpy(fast, seed.data(), sizeof fast);
    Sha256CompressPortable(portable, data.data(), blocks);
    Sha256CompressNi(fast, data.data(), blocks);
    ASSERT_EQ(0, std::memcmp(portable, fast, sizeof fast)) << blocks << " blocks";

    uint32_t words[16];
    std::memcpy(words, data.data(), sizeof words);
    Sha256CompressWordsPortable(portable, words);
    Sha256CompressWordsNi(fast, words);
    ASSERT_EQ(0, std::memcmp(portable, fast, sizeof fast)) << "words after " << blocks;
  }
}

}  // namespace
}  // namespace pdfcodecs_test
