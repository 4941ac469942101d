// IAx and IAID encoders against the library's decoders: every range edge, the extremes,
// OOB between values, and symbol numbers of several code lengths on one arithmetic stream.
#include "jbig2/int_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "jbig2/int_decoder.h"
#include "jbig2/mq_decoder.h"
#include "jbig2/mq_encoder.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

// Runs the library's integer and symbol number encoders against its decoders. Values go through a
// Jbig2MqEncoder into a Jbig2OutBuffer, which is read only after Flush has succeeded. Decoding
// then repeats the exact order of the encoding calls, since both sides adapt their contexts as
// they go.
constexpr int64_t kOob = INT64_MIN;  // stands for the out-of-band value in the tables

std::vector<int64_t> RangeEdges() {
  // INT32_MIN has to be listed here, as the loop below negates INT32_MAX at most and so gets no
  // lower than INT32_MIN + 1.
  std::vector<int64_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, kOob};
  for (const Jbig2IntRange& r : kJbig2IntRanges) {
    const int64_t first = r.offset;
    // An offset of 4 with 4 bits ends at 4 + 15 = 19. The 32-bit range would end beyond int32_t,
    // so it is cut at INT32_MAX.
    const int64_t last = r.bits == 32 ? INT32_MAX : first + (int64_t{1} << r.bits) - 1;
    for (const int64_t v : {first, first + 1, last - 1, last}) {
      values.push_back(v);
      values.push_back(-v);
      values.push_back(kOob);
    }
  }
  return values;
}

TEST(Jbig2IntEncoder, RangeEdgesAndOobDecodeBack) {
  std::mt19937 rng(11);
  std::vector<int64_t> values = RangeEdges();
  for (int i = 0; i < 3000; ++i)
    values.push_back(static_cast<int32_t>(rng() >> (rng() % 32)) * ((rng() & 1) ? 1 : -1));
  Jbig2OutBuffer out;
  Jbig2MqEncoder mq;
  mq.Init(&out);
  Jbig2IntEncoder ia;
  for (const int64_t v : values) {
    // The marker must be caught before the cast, which would turn INT64_MIN into an ordinary 0.
    if (v == kOob)
      ia.EncodeOob(&mq);
    else
      ia.Encode(&mq, static_cast<int32_t>(v));
  }
  ASSERT_TRUE(mq.Flush());
  Jbig2MqDecoder dec;
  dec.Init(out.data(), out.size());
  Jbig2IntDecoder decoded;
  for (size_t i = 0; i < values.size(); ++i) {
    int32_t v = 0;
    if (values[i] == kOob) {
      ASSERT_EQ(kJbig2IntOob, decoded.Decode(&dec, &v)) << i;
    } else {
      ASSERT_EQ(kJbig2IntValue, decoded.Decode(&dec, &v)) << i;
      ASSERT_EQ(values[i], v) << i;
    }
  }
}

TEST(Jbig2IdEncoder, SymbolNumbersInterleavedWithValuesDecodeBack) {
  const int64_t live = MKLiveAllocations();
  std::mt19937 rng(5);
  for (const uint32_t len : {0u, 1u, 2u, 7u, 16u, 20u}) {
    SCOPED_TRACE(len);
    const uint32_t mask = len ? static_cast<uint32_t>((uint64_t{1} << len) - 1) : 0;
    // For 7 bits these are 0, 127 and 63: all bits clear, all set, and all but the top one set.
    std::vector<uint32_t> ids = {0, mask, mask / 2};
    for (int i = 0; i < 200; ++i) ids.push_back(rng() & mask);
    Jbig2OutBuffer out;
    Jbig2MqEncoder mq;
    mq.Init(&out);
    Jbig2IdEncoder iaid;
    Jbig2IntEncoder ia;
    ASSERT_EQ(0, iaid.Init(len));
    for (const uint32_t id : ids) {
      iaid.Encode(&mq, id);
      // Maps the symbol number to -500 to 499, so both signs occur: 127 gives -373. The cast comes
      // first because an unsigned subtraction would wrap.
      ia.Encode(&mq, static_cast<int32_t>(id % 1000) - 500);
    }
    ASSERT_TRUE(mq.Flush());
    Jbig2MqDecoder dec;
    dec.Init(out.data(), out.size());
    Jbig2IdDecoder decodedId;
    Jbig2IntDecoder decoded;
    ASSERT_EQ(0, decodedId.Init(len));
    for (const uint32_t id : ids) {
      ASSERT_EQ(id, decodedId.Decode(&dec));
      int32_t v = 0;
      ASSERT_EQ(kJbig2IntValue, decoded.Decode(&dec, &v));
      ASSERT_EQ(static_cast<int32_t>(id % 1000) - 500, v);
    }
  }
  Jbig2IdEncoder tooLong;
  EXPECT_EQ(-1, tooLong.Init(32));
  // The buffers and coders of the loop are gone by now, while tooLong still exists and so must
  // hold nothing.
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
}  // namespace pdfcodecs
