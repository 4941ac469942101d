#include "jpx_info.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "jpeg_info.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};  // SOC, SIZ
constexpr size_t kSizFixed = 38;                                   // SIZ from Lsiz to Csiz
constexpr int kMaxBoxDepth = 4;

uint64_t BigEndian(const Bytes& d, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | d[at + i];
  return v;
}

struct Box {
  size_t at = 0;
  uint64_t length = 0;  // the whole box, header included
  size_t header = 8;
  std::string type;
  size_t Content() const { return at + header; }
};

// The box at `at` within [at, end); false when its header does not fit or it overruns.
bool ReadBox(const Bytes& d, size_t at, size_t end, Box* box, bool* cut) {
  if (end - at < 8) return false;
  box->at = at;
  box->length = BigEndian(d, at, 4);
  box->type.assign(reinterpret_cast<const char*>(&d[at + 4]), 4);
  box->header = 8;
  if (box->length == 1) {
    if (end - at < 16) return false;
    box->length = BigEndian(d, at + 8, 8);
    box->header = 16;
  } else if (box->length == 0) {
    box->length = end - at;  // to the end
  }
  if (box->length < box->header || box->length > end - at) {
    *cut = true;
    box->length = end - at;
    return box->length >= box->header;
  }
  return true;
}

bool IsSuperbox(const std::string& type) {
  return type == "jp2h" || type == "res " || type == "uinf" || type == "jpch" || type == "jplh";
}

std::string Printable(const std::string& type) {
  std::string text;
  for (char c : type) text += c >= 0x20 && c < 0x7F ? c : '?';
  return text;
}

struct Header {
  bool haveIhdr = false;
  uint32_t bpc = 0;
  std::string colour = "not given";
  size_t codestream = SIZE_MAX;  // where the code stream starts
  size_t codestreamEnd = 0;
  bool cut = false;
};

std::string ColourText(const Bytes& d, const Box& b) {
  const size_t at = b.Content();
  if (b.length - b.header < 3) return "colr box cut short";
  const uint8_t method = d[at];
  if (method == 2 || method == 3) return "ICC profile (method " + std::to_string(method) + ")";
  if (method != 1) return "method " + std::to_string(method);
  if (b.length - b.header < 7) return "colr box cut short";
  const uint32_t space = static_cast<uint32_t>(BigEndian(d, at + 3, 4));
  const char* name = space == pdfcodecs::JPEG2000::kSpaceSRGB   ? "sRGB"
                     : space == pdfcodecs::JPEG2000::kSpaceGrey ? "greyscale"
                     : space == pdfcodecs::JPEG2000::kSpaceSYCC ? "sYCC"
                                                                : "enumerated";
  return std::string(name) + " (" + std::to_string(space) + ")";
}

void NoteBox(const Bytes& d, const Box& b, Header* h) {
  if (b.type == "ihdr" && b.length - b.header >= 14) {
    h->haveIhdr = true;
    h->bpc = d[b.Content() + 10];
  } else if (b.type == "colr" && h->colour == "not given") {
    h->colour = ColourText(d, b);
  } else if (b.type == "jp2c" && h->codestream == SIZE_MAX) {
    h->codestream = b.Content();
    h->codestreamEnd = b.at + static_cast<size_t>(b.length);
  }
}

// Prints the boxes of [at, end), those inside superboxes indented.
void ListBoxes(const Bytes& d, size_t at, size_t end, int depth, Header* h) {
  Box b;
  while (at < end && ReadBox(d, at, end, &b, &h->cut)) {
    std::printf("%*s%s: %" PRIu64 " bytes at %zu\n", 2 + 2 * depth, "", Printable(b.type).c_str(),
                static_cast<uint64_t>(b.length), b.at);
    NoteBox(d, b, h);
    if (IsSuperbox(b.type) && depth + 1 < kMaxBoxDepth)
      ListBoxes(d, b.Content(), b.at + static_cast<size_t>(b.length), depth + 1, h);
    at = b.at + static_cast<size_t>(b.length);
  }
  if (at < end) h->cut = true;
}

const char* SignText(uint8_t ssiz) {
  return ssiz & 0x80 ? "signed" : "unsigned";
}

// The SIZ marker segment's fields; false when the code stream does not start with SOC and
// a whole SIZ.
bool PrintSiz(const Bytes& d, size_t at, size_t end) {
  if (end < at || end - at < 4 + kSizFixed ||
      std::memcmp(&d[at], kCodestreamStart, sizeof kCodestreamStart) != 0)
    return false;
  const size_t siz = at + 4;
  const uint64_t length = BigEndian(d, siz, 2);
  const uint32_t components = static_cast<uint32_t>(BigEndian(d, siz + 36, 2));
  if (length < kSizFixed + 3 * uint64_t{components} || end - siz < length) return false;
  auto field = [&](size_t k) { return static_cast<uint32_t>(BigEndian(d, siz + 4 + 4 * k, 4)); };
  const uint32_t x = field(0), y = field(1), x0 = field(2), y0 = field(3);
  std::printf("size: %u x %u pixels", x - (x0 < x ? x0 : x), y - (y0 < y ? y0 : y));
  std::printf(x0 || y0 ? " (image offset %u, %u)\n" : "\n", x0, y0);
  std::printf("tiles: %u x %u pixels\n", field(4), field(5));
  std::printf("components: %u\n", components);
  for (uint32_t i = 0; i < components; ++i) {
    const size_t c = siz + kSizFixed + 3 * size_t{i};
    std::printf("  component %u: %u bits %s, sampling %u x %u\n", i + 1, (d[c] & 0x7F) + 1u,
                SignText(d[c]), d[c + 1], d[c + 2]);
  }
  return true;
}

}  // namespace

bool LooksLikeJpx(const Bytes& data) {
  return (data.size() >= sizeof kSignature &&
          std::memcmp(data.data(), kSignature, sizeof kSignature) == 0) ||
         (data.size() >= sizeof kCodestreamStart &&
          std::memcmp(data.data(), kCodestreamStart, sizeof kCodestreamStart) == 0);
}

int PrintJpxInfo(const std::string& name, Bytes& data) {
  const bool jp2 = data[0] == 0;
  Header h;
  std::printf("%s: %s\n", name.c_str(), jp2 ? "JP2 file" : "JPEG 2000 code stream");
  if (jp2) {
    std::printf("boxes:\n");
    ListBoxes(data, 0, data.size(), 0, &h);
  } else {
    h.codestream = 0;
    h.codestreamEnd = data.size();
  }
  const bool siz = h.codestream != SIZE_MAX && PrintSiz(data, h.codestream, h.codestreamEnd);
  if (!siz) std::printf("size: unknown, the code stream's SIZ marker segment is missing\n");
  if (jp2 && h.haveIhdr) std::printf("ihdr bits per component: %u\n", (h.bpc & 0x7F) + 1u);
  std::printf("colour space: %s\n", jp2 ? h.colour.c_str() : "not given (a bare code stream)");
  std::printf("J2K_GetStreamInfo: %s\n",
              StreamInfoText(pdfcodecs::J2K_GetStreamInfo, data).c_str());
  if (siz && !h.cut) return kExitOk;
  PrintResultLine("info", "warning: '" + name + "' is cut short or its boxes overrun the file",
                  pdfcodecs::kWarnDamaged);
  return kExitWarning;
}

}  // namespace pdfcodecs_tool
