// The branch-free MQ decision against the decoder's own: the same bits and the same context
// states on coded and on arbitrary data (markers, 0xFF runs, the end of the data), decision
// by decision.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "jbig2/mq_decoder.h"
#include "jbig2/mq_local.h"
#include "mq_h2_sequence.h"

using namespace pdfcodecs;

namespace {

// Decodes `count` decisions over `data` in `contexts` contexts, chosen by `pick`, with both
// decisions side by side; fails at the first that differs.
void ExpectSameDecisions(const std::vector<uint8_t>& data, size_t count, uint32_t contexts,
                         std::mt19937* pick) {
  Jbig2MqDecoder plain, even;
  plain.Init(data.data(), data.size());
  even.Init(data.data(), data.size());
  std::vector<uint8_t> plainCx(contexts), evenCx(contexts);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t k = (*pick)() % contexts;
    const uint32_t bit = plain.Decode(&plainCx[k]);
    ASSERT_EQ(bit << 3, Jbig2MqEven::Decode(&even, evenCx[k], &evenCx[k])) << i;
    ASSERT_EQ(plainCx[k], evenCx[k]) << i;
  }
}

TEST(Jbig2MqEven, DecidesAsTheDecoderDoes) {
  std::mt19937 rng(11);
  ExpectSameDecisions(pdfcodecs_test::kH2Coded, 4000, 1, &rng);
  ExpectSameDecisions(pdfcodecs_test::kH2Coded, 4000, 7, &rng);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> data(200 + rng() % 200);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    // Runs of 0xFF and bytes above 0x8F after them: markers and stuffed bytes.
    for (size_t i = 0; i + 1 < data.size(); i += 1 + rng() % 40) {
      data[i] = 0xFF;
      if (rng() & 1) data[i + 1] = static_cast<uint8_t>(0x90 + rng() % 0x70);
    }
    // Past the end as well, where the data reads as 0xFF bytes.
    ExpectSameDecisions(data, 8 * data.size() + 500, 1 + rng() % 64, &rng);
  }
  ExpectSameDecisions({}, 300, 3, &rng);
}

}  // namespace
