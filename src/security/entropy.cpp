#include "security/entropy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

namespace pdfcodecs {
namespace {

uint64_t CounterNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// getrandom, and /dev/urandom where the kernel lacks it. Short reads and interruptions
// are retried; false only when neither source gives the bytes.
bool FillRandom(unsigned char* out, size_t len) {
  size_t got = 0;
  while (got < len) {
    const ssize_t n = getrandom(out + got, len - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == len) return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (got < len) {
    const ssize_t n = read(fd, out + got, len - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fd);
  return got == len;
}

}  // namespace

void TakeEntropySample(EntropySample* sample) {
  const uint64_t t = CounterNanoseconds();
  for (size_t i = 0; i < sizeof sample->counter; ++i)
    sample->counter[i] = static_cast<unsigned char>(t >> (8 * i));
  // The bytes are zero only if the system has no random source at all; the counter and
  // the record still feed the digest then.
  if (!FillRandom(sample->random, sizeof sample->random))
    for (unsigned char& b : sample->random) b = 0;
}

}  // namespace pdfcodecs
