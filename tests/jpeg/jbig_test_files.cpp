/*
 * Makes repeatable bilevel pages, runs pbmtojbg and jbgtopbm on them through the shell, and drives
 * DJBIGDecoder, so that tests can set the results side by side. A page goes to a file through
 * WritePbm, Encode turns that file into a JBIG entity, and PeerDecode or Decode brings back rows
 * in the same packed layout, eight pixels a byte with the leftmost in the top bit. The files share
 * one directory, made on first use and removed at exit, where static counters keep the names of
 * encoded and peer-decoded files apart. Header builds an entity's first 20 bytes by hand, without
 * the tools.
 */
#include "jpeg/jbig_test_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace jbigtest {

namespace {

bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::string TempDir() {
  // Never destroyed, so the removal at exit still has it.
  static const std::string* const dir = [] {
    char pattern[] = "/tmp/pdfc-jbig-XXXXXX";
    const char* made = mkdtemp(pattern);
    // Without a directory of its own the files go to /tmp, and no removal is registered, since
    // that would delete /tmp itself.
    if (made == nullptr) return new std::string("/tmp");
    std::atexit([] { Run("rm -rf '" + *dir + "'"); });
    return new std::string(made);
  }();
  return *dir;
}

bool HavePeer() {
  return Run("command -v pbmtojbg >/dev/null 2>&1 && command -v jbgtopbm >/dev/null 2>&1");
}

Bilevel Page(uint32_t width, uint32_t height, uint32_t seed) {
  Bilevel image;
  image.width = width;
  image.height = height;
  const uint32_t stride = (width + 7) / 8;
  image.rows.assign(size_t{stride} * height, 0);
  // The shifts below would keep a state of 0 at 0 for ever; the + 1 keeps seed 0 from starting
  // there.
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (uint32_t y = 0; y < height; ++y) {
    // In bands of 37 rows, the fifth of each five stays white: rows 148 to 184 are the first such
    // band, and they draw no random numbers.
    const bool blankBand = (y / 37) % 5 == 4;
    for (uint32_t x = 0; x < width && !blankBand; ++x) {
      const bool stroke = ((x / 3 + y / 2) % 11 == 0) || ((x * 7 + y * 3) % 29 < 2);
      const bool noise = next() % 61 == 0;
      // Unequal works as exclusive or, so noise flips about one pixel in 61, inside a stroke or
      // outside. Pixel 10 is 0x80 >> 2 = 0x20 in byte 1.
      if (stroke != noise) image.rows[size_t{y} * stride + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return image;
}

std::string WritePbm(const Bilevel& image, const std::string& name) {
  const std::string path = TempDir() + "/" + name + ".pbm";
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << image.width << " " << image.height << "\n";
  out.write(reinterpret_cast<const char*>(image.rows.data()),
            static_cast<std::streamsize>(image.rows.size()));
  return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool ReadPbm(const std::string& path, Bilevel* image) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  in >> magic;
  // Comments are not written by jbgtopbm; the public fixtures have none either.
  if (magic != "P4" || !(in >> image->width >> image->height)) return false;
  // Takes just the one whitespace byte before the rows, as row bytes may look like whitespace too.
  // With P4 and 13 7 on two lines, the rows start at byte 8 and take 2 * 7 = 14 bytes.
  in.get();
  const size_t size = size_t{(image->width + 7) / 8} * image->height;
  const size_t at = static_cast<size_t>(in.tellg());
  if (bytes.size() < at + size) return false;
  image->rows.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

// `options` stands unquoted in the command so that the shell splits it into arguments. An empty
// result means the encoder failed.
std::vector<uint8_t> Encode(const std::string& pbm, const std::string& options) {
  static int serial = 0;
  const std::string out = TempDir() + "/made" + std::to_string(++serial) + ".jbg";
  if (!Run("pbmtojbg " + options + " '" + pbm + "' '" + out + "' 2>/dev/null")) return {};
  return ReadFile(out);
}

bool PeerDecode(const std::vector<uint8_t>& entity, Bilevel* image) {
  static int serial = 0;
  const std::string base = TempDir() + "/peer" + std::to_string(++serial);
  WriteFile(base + ".jbg", entity);
  if (!Run("jbgtopbm '" + base + ".jbg' '" + base + ".pbm' 2>/dev/null")) return false;
  return ReadPbm(base + ".pbm", image);
}

Bilevel LayerOf(pdfcodecs::DJBIGDecoder& decoder, int32_t plane) {
  Bilevel image;
  const unsigned char* bits = decoder.GetImage(plane);
  if (bits == nullptr || decoder.GetWidth() < 0) return image;
  image.width = static_cast<uint32_t>(decoder.GetWidth());
  image.height = static_cast<uint32_t>(decoder.GetHeight());
  image.rows.assign(bits, bits + size_t{(image.width + 7) / 8} * image.height);
  return image;
}

// Feeds the entity until the status changes or the input ends. Piece 0 offers all that is left;
// otherwise a 20-byte input in pieces of 7 goes as 7, 7 and 6 if each is taken whole.
Decoded Decode(const std::vector<uint8_t>& entity, uint32_t piece, uint32_t xmax, uint32_t ymax) {
  pdfcodecs::DJBIGDecoder decoder;
  if (xmax != 0 || ymax != 0) decoder.SetMaxSize(xmax, ymax);
  std::vector<uint8_t> data = entity;
  Decoded result;
  result.status = pdfcodecs::kJbigNeedMore;
  size_t at = 0;
  while (at < data.size() && result.status == pdfcodecs::kJbigNeedMore) {
    const size_t left = data.size() - at;
    const auto len = static_cast<uint32_t>(piece == 0 || left < piece ? left : piece);
    uint32_t used = 0;
    result.status = decoder.Decode_in(data.data() + at, len, &used);
    at += used;
    if (used == 0) break;  // a decoder that takes nothing would loop for ever
  }
  result.used = static_cast<uint32_t>(at);
  result.image = LayerOf(decoder);
  return result;
}

// Checks nothing, so tests can build headers that must be refused. The 32-bit numbers are
// big-endian at bytes 4, 8 and 12, and the last four arguments fill bytes 16 to 19.
std::vector<uint8_t> Header(uint8_t dl, uint8_t d, uint8_t planes, uint32_t xd, uint32_t yd,
                            uint32_t l0, uint8_t mx, uint8_t my, uint8_t order, uint8_t options) {
  std::vector<uint8_t> bih = {dl, d, planes, 0};
  PutBig32(bih, xd);
  PutBig32(bih, yd);
  PutBig32(bih, l0);
  bih.insert(bih.end(), {mx, my, order, options});
  return bih;
}

}  // namespace jbigtest
