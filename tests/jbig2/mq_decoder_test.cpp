// The MQ decoder: the test sequence of ITU-T T.88 H.2 with its decoded bits asserted, the
// probability table's transitions, the end of the data, and 0xFF followed by bytes of
// 0x80-0x8F against a decoder that reads one byte at a time (round trips:
// mq_encoder_test).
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

// The decoder of T.88 Annex E on the inverted C of its software conventions, one byte at a
// time into a 32-bit C: the yardstick for the bytes our decoder reads ahead.
class AnnexDecoder {
 public:
  AnnexDecoder(const std::vector<uint8_t>& data) : data_(data) {
    c_ = (Byte(0) ^ 0xFF) << 16;
    ByteIn();
    c_ <<= 7;
    ct_ -= 7;
  }
  uint32_t Decode(uint8_t* cx) {
    const Jbig2MqState& s = kJbig2MqTable[*cx & kJbig2MqRowMask];
    const uint32_t mps = *cx >> 7;
    a_ -= s.qe;
    bool lps;
    if ((c_ >> 16) < a_) {
      if (a_ & 0x8000) return mps;
      lps = a_ < s.qe;
    } else {
      c_ -= a_ << 16;
      lps = a_ >= s.qe;
      a_ = s.qe;
    }
    *cx ^= lps ? s.nlpsXor : s.nmpsXor;
    do {
      if (ct_ == 0) ByteIn();
      a_ <<= 1;
      c_ <<= 1;
      --ct_;
    } while (!(a_ & 0x8000));
    return lps ? mps ^ 1 : mps;
  }

 private:
  uint32_t Byte(size_t i) const { return i < data_.size() ? data_[i] : 0xFF; }
  void ByteIn() {
    if (Byte(pos_) == 0xFF) {
      if (Byte(pos_ + 1) > 0x8F) {
        ct_ = 8;
        return;
      }
      c_ += 0xFE00 - (Byte(++pos_) << 9);
      ct_ = 7;
      return;
    }
    c_ += 0xFF00 - (Byte(++pos_) << 8);
    ct_ = 8;
  }
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
  uint32_t a_ = 0x8000, c_ = 0, ct_ = 0;
};

TEST(Jbig2Mq, FfThenLowBytesDecodeAsReadByteByByte) {
  // Bytes of 0x80-0x8F after 0xFF borrow from C's bits above them; they sit at every place
  // of the bytes read ahead, alone and two near each other, and beside a marker.
  uint32_t seed = 12345;
  const auto random = [&seed] {
    seed = seed * 1103515245 + 12345;
    return static_cast<uint8_t>((seed >> 16) % 0xFF);
  };
  std::vector<uint8_t> base(96);
  for (uint8_t& b : base) b = random();
  for (const uint32_t low : {0x7Fu, 0x80u, 0x85u, 0x8Fu, 0x90u}) {
    for (size_t at = 0; at < 48; ++at) {
      for (const size_t second : {size_t{0}, size_t{2}, size_t{5}, size_t{9}}) {
        std::vector<uint8_t> data = base;
        data[at] = 0xFF;
        data[at + 1] = static_cast<uint8_t>(low);
        if (second) {
          data[at + second] = 0xFF;
          data[at + second + 1] = 0x8A;
        }
        Jbig2MqDecoder ours;
        ours.Init(data.data(), data.size());
        AnnexDecoder annex(data);
        uint8_t cxOurs[8] = {}, cxAnnex[8] = {};
        uint32_t last = 0;
        for (int i = 0; i < 3000; ++i) {
          const uint32_t k = (last + static_cast<uint32_t>(i)) & 7;
          const uint32_t d = ours.Decode(&cxOurs[k]);
          ASSERT_EQ(annex.Decode(&cxAnnex[k]), d) << low << " " << at << " " << second << " " << i;
          last = last << 1 | d;
        }
      }
    }
  }
}

}  // namespace
