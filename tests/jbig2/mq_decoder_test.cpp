// The MQ decoder: the test sequence of ITU-T T.88 H.2 with its decoded bits asserted, the
// probability table's transitions and the end of the data (round trips: mq_encoder_test).
#include <gtest/gtest.h>

#include <vector>

#include "jbig2/mq_decoder.h"
#include "jbig2/mq_table.h"
#include "mq_h2_sequence.h"

using namespace pdfcodecs;
using pdfcodecs_test::kH2Coded;
using pdfcodecs_test::kH2Plain;

namespace {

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

}  // namespace
