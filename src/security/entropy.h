// Unpredictable bytes for key generation: a monotonic counter reading with bytes of the
// operating system's random generator beside it.
#ifndef PDFC_SECURITY_ENTROPY_H
#define PDFC_SECURITY_ENTROPY_H

#include <cstdint>

namespace pdfcodecs {

struct EntropySample {
  unsigned char counter[8];  // 64-bit nanoseconds, least significant byte first
  unsigned char random[32];
};

void TakeEntropySample(EntropySample* sample);

// Feeds a fresh sample, counter first, to a digest.
template <class Digest>
void FeedEntropy(Digest& digest) {
  EntropySample sample;
  TakeEntropySample(&sample);
  digest.Update(sample.counter, sizeof sample.counter);
  digest.Update(sample.random, sizeof sample.random);
}

}  // namespace pdfcodecs

#endif
