/*
 * Tests whether data opens with a plausible JBIG header, and prints the fields of that header.
 * Both jobs read the same fixed byte offsets, but only the test checks the size, so printing needs
 * data of at least 20 bytes. Whether the tool can decode the entity is found by giving a decoder
 * the header alone and reading its result code.
 */
#include "jbig_info.h"

#include <cstdio>
#include <string>

#include "pdfcodecs/jbig.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

constexpr size_t kHeaderBytes = 20;

// Big-endian; the caller makes sure that at + 3 lies inside the data. Bytes 00 00 06 C0 give 1728.
uint32_t Big32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

struct Flag {
  uint8_t bit;
  const char* name;
};
constexpr Flag kOrderFlags[] = {{0x08, "HITOLO"}, {0x04, "SEQ"}, {0x02, "ILEAVE"}, {0x01, "SMID"}};
constexpr Flag kOptionFlags[] = {{0x40, "LRLTWO"}, {0x20, "VLENGTH"}, {0x10, "TPDON"},
                                 {0x08, "TPBON"},  {0x04, "DPON"},    {0x02, "DPPRIV"},
                                 {0x01, "DPLAST"}};

template <size_t N>
std::string FlagNames(uint8_t value, const Flag (&flags)[N]) {
  std::string text;
  // Bits without a table entry are passed over: order 0x03 gives "ILEAVE SMID", options 0x80 gives
  // "none".
  for (const Flag& f : flags)
    if (value & f.bit) text += (text.empty() ? "" : " ") + std::string(f.name);
  return text.empty() ? "none" : text;
}

// What the decoder makes of the header alone.
std::string Verdict(const std::vector<uint8_t>& data) {
  pdfcodecs::DJBIGDecoder decoder;
  std::vector<uint8_t> header(data.begin(), data.begin() + kHeaderBytes);
  switch (decoder.Decode_in(header.data(), kHeaderBytes, nullptr)) {
    // Asking for more data means that the header itself was accepted.
    case pdfcodecs::kJbigNeedMore:
      return "yes";
    case pdfcodecs::kJbigNotImplemented: {
      // The result code does not say which limit was hit, so the header bytes are tested again
      // here; several reasons can be joined.
      std::string why;
      const auto add = [&why](bool holds, const char* text) {
        if (holds) why += (why.empty() ? "" : ", ") + std::string(text);
      };
      add(Big32(data, 8) == 0xFFFFFFFF, "unknown height");
      add(data[16] > 32, "MX above 32");
      add(data[17] != 0, "MY not 0");
      add(data[1] > data[0] && (data[18] & 0x0C) != 0, "several layers with HITOLO or SEQ");
      return "no (not implemented: " + why + ")";
    }
    case pdfcodecs::kJbigNoMemory:
      return "no (its planes are larger than memory allows)";
    default:
      return "no (the header is invalid)";
  }
}

}  // namespace

bool LooksLikeJbig(const std::vector<uint8_t>& d) {
  if (d.size() < kHeaderBytes) return false;
  const bool fields = d[0] <= d[1] && d[2] >= 1 && d[3] == 0 && d[18] <= 15 &&
                      (d[19] & 0x80) == 0 && (d[16] & 0x80) == 0;
  // A height of 0xFFFFFFFF passes: it means not known yet, and is printed as "unknown".
  return fields && Big32(d, 4) != 0 && Big32(d, 8) != 0 && Big32(d, 12) != 0;
}

int PrintJbigInfo(const std::string& name, const std::vector<uint8_t>& d) {
  const uint32_t width = Big32(d, 4), height = Big32(d, 8), l0 = Big32(d, 12);
  std::printf("%s: JBIG (T.82) image entity, %zu bytes\n", name.c_str(), d.size());
  std::printf("size: %u x %s pixels\n", width,
              height == 0xFFFFFFFF ? "unknown" : std::to_string(height).c_str());
  std::printf("planes: %u\n", d[2]);
  std::printf("layers: %u to %u\n", d[0], d[1]);
  std::printf("stripe: %u lines at layer 0\n", l0);
  std::printf("adaptive template: MX %u, MY %u\n", d[16], d[17]);
  std::printf("order: %s\n", FlagNames(d[18], kOrderFlags).c_str());
  std::printf("options: %s\n", FlagNames(d[19], kOptionFlags).c_str());
  std::printf("pdfcodecs jbig decodes it: %s\n", Verdict(d).c_str());
  return kExitOk;
}

}  // namespace pdfcodecs_tool
