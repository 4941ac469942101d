// The MQ decoder: the test sequence of ITU-T T.88 H.2 with its decoded bits asserted, the
// probability table's transitions, the end of the data, and round trips through the test
// encoder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "jbig2/mq_decoder.h"
#include "jbig2/mq_table.h"
#include "mq_test_encoder.h"

using namespace pdfcodecs;

namespace {

// T.88 H.2: 256 bits coded in one context, and the coded data.
const std::vector<uint8_t> kH2Plain = {
    0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
    0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const std::vector<uint8_t> kH2Coded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                       0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                       0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

std::vector<uint8_t> DecodeBytes(const std::vector<uint8_t>& coded, size_t count) {
  Jbig2MqDecoder mq;
  mq.Init(coded.data(), coded.size());
  uint8_t cx = 0;
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count * 8; ++i)
    out[i / 8] = static_cast<uint8_t>(out[i / 8] | mq.Decode(&cx) << (7 - i % 8));
  return out;
}

TEST(Jbig2Mq, StandardTestSequenceDecodes) {
  EXPECT_EQ(kH2Plain, DecodeBytes(kH2Coded, kH2Plain.size()));
}

TEST(Jbig2Mq, TestEncoderReproducesStandardSequence) {
  test::MqTestEncoder enc;
  uint8_t cx = 0;
  for (size_t i = 0; i < kH2Plain.size() * 8; ++i)
    enc.Encode(kH2Plain[i / 8] >> (7 - i % 8) & 1, &cx);
  EXPECT_EQ(kH2Coded, enc.Finish());
}

TEST(Jbig2Mq, TableTransitionsAreXors) {
  // Row 0 switches the MPS on an LPS; row 46 is the fixed state and stays.
  EXPECT_EQ(0x5601, kJbig2MqTable[0].qe);
  EXPECT_EQ(0x81, kJbig2MqTable[0].nlpsXor);
  EXPECT_EQ(0x01, kJbig2MqTable[0].nmpsXor);
  EXPECT_EQ(0, kJbig2MqTable[46].nmpsXor);
  EXPECT_EQ(0, kJbig2MqTable[46].nlpsXor);
  EXPECT_EQ(5 ^ 38, kJbig2MqTable[5].nmpsXor);
  EXPECT_EQ(0x80, kJbig2MqTable[6].nlpsXor);  // NLPS(6) = 6 with SWITCH
  for (size_t i = 0; i < kJbig2MqStates; ++i) {
    EXPECT_LT(i ^ kJbig2MqTable[i].nmpsXor, kJbig2MqStates);
    EXPECT_LT((i ^ kJbig2MqTable[i].nlpsXor) & kJbig2MqRowMask, kJbig2MqStates);
  }
}

TEST(Jbig2Mq, EndOfDataReadsAsOnes) {
  // No data at all and data cut anywhere both decode on without reading past the end.
  Jbig2MqDecoder empty;
  empty.Init(nullptr, 0);
  uint8_t cx = 0;
  for (int i = 0; i < 10000; ++i) empty.Decode(&cx);
  for (size_t cut = 0; cut <= kH2Coded.size(); ++cut) {
    std::vector<uint8_t> part(kH2Coded.begin(), kH2Coded.begin() + cut);
    const std::vector<uint8_t> out = DecodeBytes(part, 64);
    if (cut >= kH2Coded.size() - 2) {
      EXPECT_EQ(kH2Plain, std::vector<uint8_t>(out.begin(), out.begin() + 32)) << cut;
    }
  }
  // The marker ends the data as its absence does.
  std::vector<uint8_t> unmarked(kH2Coded.begin(), kH2Coded.end() - 2);
  EXPECT_EQ(DecodeBytes(kH2Coded, 64), DecodeBytes(unmarked, 64));
}

TEST(Jbig2Mq, RandomRoundTripsOverManyContexts) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    const size_t n = 1 + rng() % 20000;
    const uint32_t skew = rng() % 16;
    std::vector<uint8_t> bits(n), which(n);
    for (size_t i = 0; i < n; ++i) {
      which[i] = static_cast<uint8_t>(rng() % 8);
      bits[i] = (rng() % 16) < skew ? 1 : 0;
    }
    std::vector<uint8_t> enc(8, 0), dec(8, 0);
    test::MqTestEncoder e;
    for (size_t i = 0; i < n; ++i) e.Encode(bits[i], &enc[which[i]]);
    const std::vector<uint8_t> coded = e.Finish();
    Jbig2MqDecoder d;
    d.Init(coded.data(), coded.size());
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(bits[i], d.Decode(&dec[which[i]])) << trial << " " << i;
    EXPECT_EQ(enc, dec);
  }
}

}  // namespace
