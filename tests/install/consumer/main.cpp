// Uses the installed library: inflates a zlib stream held in memory.
#include <pdfcodecs/pdfcodecs.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

// Exits with 0 when the text came back whole and with 1 on any failure, with the reason on stderr.
int main() {
  // "pdfcodecs inflates this line from memory.\n" three times, zlib-compressed.
  static const unsigned char kCompressed[] = {
      0x78, 0xda, 0x2b, 0x48, 0x49, 0x4b, 0xce, 0x4f, 0x49, 0x4d, 0x2e, 0x56, 0xc8, 0xcc,
      0x4b, 0xcb, 0x49, 0x2c, 0x49, 0x2d, 0x56, 0x28, 0xc9, 0xc8, 0x2c, 0x56, 0xc8, 0xc9,
      0xcc, 0x4b, 0x55, 0x48, 0x2b, 0xca, 0xcf, 0x55, 0xc8, 0x4d, 0xcd, 0xcd, 0x2f, 0xaa,
      0xd4, 0xe3, 0x2a, 0xa0, 0x81, 0x4a, 0x00, 0xb0, 0x3b, 0x2e, 0x93};
  const char* line = "pdfcodecs inflates this line from memory.\n";

  pdfcodecs::DSizedMemoryBlock in, out;
  in.Write(kCompressed, sizeof kCompressed);
  const int32_t result = pdfcodecs::InflateBuff(&out, &in, sizeof kCompressed, 0);
  if (result != 0) {
    // The cast matches PRIx32, which takes an unsigned value; a negative result prints as its
    // 32-bit pattern.
    std::fprintf(stderr, "InflateBuff failed: 0x%08" PRIx32 "\n", static_cast<uint32_t>(result));
    return 1;
  }

  const size_t lineLength = std::strlen(line);
  // The size is checked first, so the three memcmp calls stay inside the output. The line has 42
  // characters, which makes 126 bytes in all.
  bool same = out.GetSize() == static_cast<int64_t>(3 * lineLength);
  for (int i = 0; same && i < 3; ++i)
    same = std::memcmp(out.GetDataPtr() + i * lineLength, line, lineLength) == 0;
  if (!same) {
    std::fprintf(stderr, "inflated %" PRId64 " bytes, not the expected text\n", out.GetSize());
    return 1;
  }
  // The precision bounds the output, so the block needs no terminating null.
  std::printf("%.*s", static_cast<int>(out.GetSize()), out.GetDataPtr());
  return 0;
}
