// IAx and IAID: values at every range boundary, OOB, magnitudes beyond 32 bits and the code
// length guard, on data from the test encoder coded as T.88 A.2 and A.3 describe.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "int_test_encoder.h"
#include "jbig2/int_decoder.h"
#include "mq_test_encoder.h"
#include "pdfcodecs/memory.h"

using namespace pdfcodecs;

namespace {

using test::IdTestEncoder;
using test::IntTestEncoder;

// Codes integers and symbol numbers with the test encoders and checks that the library's decoders
// return them. A test encodes its whole list into one arithmetic stream, finishes it, and decodes
// in the same order with one decoder object. The order matters because the contexts adapt with
// each bit, so one wrong step spoils what follows. The symbol number tests also compare the live
// allocation count before and after.
TEST(Jbig2Int, ValuesAtRangeBoundariesOobAndOverflow) {
  struct Case {
    bool negative;
    uint64_t magnitude;
    bool oob;
    int32_t result;
    int32_t value;
  };
  // A range ends just before the next offset: 4435 = 340 + 4095 is the last value with 12 bits,
  // and 4436 the first with 32. Magnitude 2^31 fits only as a negative number. OOB is coded as a
  // negative zero.
  const Case cases[] = {
      {false, 0, false, kJbig2IntValue, 0},
      {false, 3, false, kJbig2IntValue, 3},
      {false, 4, false, kJbig2IntValue, 4},
      {true, 19, false, kJbig2IntValue, -19},
      {false, 20, false, kJbig2IntValue, 20},
      {true, 83, false, kJbig2IntValue, -83},
      {false, 84, false, kJbig2IntValue, 84},
      {false, 339, false, kJbig2IntValue, 339},
      {true, 340, false, kJbig2IntValue, -340},
      {false, 4435, false, kJbig2IntValue, 4435},
      {false, 4436, false, kJbig2IntValue, 4436},
      {false, INT32_MAX, false, kJbig2IntValue, INT32_MAX},
      {true, uint64_t{1} << 31, false, kJbig2IntValue, INT32_MIN},
      {false, uint64_t{1} << 31, false, kJbig2IntTooLarge, 0},
      {true, 4436 + uint64_t{0xFFFFFFFF}, false, kJbig2IntTooLarge, 0},
      {true, 0, true, kJbig2IntOob, 0},
  };
  test::MqTestEncoder mq;
  IntTestEncoder enc(&mq);
  for (const Case& c : cases) enc.Encode(c.negative, c.magnitude, c.oob);
  const std::vector<uint8_t> coded = mq.Finish();
  Jbig2MqDecoder dec;
  dec.Init(coded.data(), coded.size());
  Jbig2IntDecoder ia;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // No case expects 12345, so a Decode that reports a value without storing it is caught.
    int32_t v = 12345;
    // The values too large for int32_t are followed by OOB on the same contexts, so the decoder
    // must read all their bits before it reports them.
    ASSERT_EQ(cases[i].result, ia.Decode(&dec, &v)) << i;
    if (cases[i].result == kJbig2IntValue) {
      EXPECT_EQ(cases[i].value, v) << i;
    }
  }
}

TEST(Jbig2Int, RandomValuesRoundTrip) {
  std::mt19937 rng(3);
  std::vector<int32_t> values(5000);
  test::MqTestEncoder mq;
  IntTestEncoder enc(&mq);
  for (int32_t& v : values) {
    // The random shift spreads the magnitudes over all bit lengths; without it nearly all would
    // fall in the 32-bit range.
    v = static_cast<int32_t>(rng() >> (rng() % 32)) * ((rng() & 1) ? 1 : -1);
    // Widening before the negation lets INT32_MIN become 2^31.
    enc.Encode(v < 0, v < 0 ? uint64_t(-int64_t{v}) : uint64_t(v));
  }
  const std::vector<uint8_t> coded = mq.Finish();
  Jbig2MqDecoder dec;
  dec.Init(coded.data(), coded.size());
  Jbig2IntDecoder ia;
  for (int32_t expected : values) {
    int32_t v = 0;
    ASSERT_EQ(kJbig2IntValue, ia.Decode(&dec, &v));
    ASSERT_EQ(expected, v);
  }
}

TEST(Jbig2Id, SymbolNumbersOfEveryCodeLength) {
  const int64_t live = MKLiveAllocations();
  std::mt19937 rng(5);
  for (uint32_t len : {0u, 1u, 2u, 5u, 13u, 20u}) {
    std::vector<uint32_t> ids(300);
    test::MqTestEncoder mq;
    IdTestEncoder enc(&mq, len);
    for (uint32_t& id : ids) {
      // Length 0 codes no bits at all, so 0 is the only symbol number it can carry.
      id = len ? rng() & ((1u << len) - 1) : 0;
      enc.Encode(id);
    }
    const std::vector<uint8_t> coded = mq.Finish();
    Jbig2MqDecoder dec;
    dec.Init(coded.data(), coded.size());
    Jbig2IdDecoder iaid;
    ASSERT_EQ(0, iaid.Init(len));
    for (uint32_t id : ids) ASSERT_EQ(id, iaid.Decode(&dec)) << len;
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(Jbig2Id, CodeLengthBeyondLimitFailsWithoutAllocating) {
  const int64_t live = MKLiveAllocations();
  Jbig2IdDecoder iaid;
  EXPECT_EQ(-1, iaid.Init(32));
  EXPECT_EQ(-1, iaid.Init(0xFFFFFFFF));
  Jbig2MqDecoder dec;
  dec.Init(nullptr, 0);
  // After a failed Init there are no contexts to use, and Decode answers 0.
  EXPECT_EQ(0u, iaid.Decode(&dec));
  // The decoder is still alive here, so an equal count means it holds no memory.
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
