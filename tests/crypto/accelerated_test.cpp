// The processor-instruction and vector block functions against the portable ones, on
// random data.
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

// A compression on message bytes and on one block held as word values, portable and fast.
template <class Word>
struct CompressionPair {
  void (*portable)(Word*, const unsigned char*, size_t);
  void (*fast)(Word*, const unsigned char*, size_t);
  void (*portableWords)(Word*, const Word*);
  void (*fastWords)(Word*, const Word*);
};

// From the same random state, 1 to 9 random blocks through both, then one block as words.
template <class Word>
void ExpectSameResults(const CompressionPair<Word>& f, uint32_t seed) {
  constexpr size_t kBlockBytes = 16 * sizeof(Word);
  for (uint32_t blocks = 1; blocks <= 9; ++blocks) {
    const Bytes data = RandomBytes(kBlockBytes * blocks, seed + 100 + blocks);
    Word portable[8], fast[8];
    const Bytes start = RandomBytes(sizeof portable, seed + blocks);
    std::memcpy(portable, start.data(), sizeof portable);
    std::memcpy(fast, start.data(), sizeof fast);
    f.portable(portable, data.data(), blocks);
    f.fast(fast, data.data(), blocks);
    ASSERT_EQ(0, std::memcmp(portable, fast, sizeof fast)) << blocks << " blocks";

    Word words[16];
    std::memcpy(words, data.data(), sizeof words);
    f.portableWords(portable, words);
    f.fastWords(fast, words);
    ASSERT_EQ(0, std::memcmp(portable, fast, sizeof fast)) << "words after " << blocks;
  }
}

TEST(ShaInstructions, Sha256MatchesPortableOnBytesAndWords) {
  if (!CpuHasShaNi()) GTEST_SKIP() << "no SHA instructions on this processor";
  ExpectSameResults<uint32_t>({Sha256CompressPortable, Sha256CompressNi,
                               Sha256CompressWordsPortable, Sha256CompressWordsNi},
                              0);
}

// Pairs of blocks and a lone last block take different ways through the vector schedule.
TEST(VectorSchedule, Sha512MatchesPortableOnBytesAndWords) {
  if (!CpuHasAvx2Bmi2()) GTEST_SKIP() << "no AVX2 and BMI2 on this processor";
  ExpectSameResults<uint64_t>({Sha512CompressPortable, Sha512CompressAvx2,
                               Sha512CompressWordsPortable, Sha512CompressWordsAvx2},
                              200);
}

}  // namespace
}  // namespace pdfcodecs_test
