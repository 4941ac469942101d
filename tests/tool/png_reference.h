// A plain reading of PNG filter method 0, for checking predicted rows independently of
// the library's row functions.
#ifndef PDFC_TESTS_TOOL_PNG_REFERENCE_H
#define PDFC_TESTS_TOOL_PNG_REFERENCE_H

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace pdfcodecs_test {

// Undoes the filters of rows of `rowBytes` + 1 bytes; false on a bad type or a short row.
inline bool ReferenceUnfilter(const std::vector<uint8_t>& in, size_t rowBytes, size_t bpp,
                              std::vector<uint8_t>* out) {
  // A partial row is refused before `out` is touched; empty input passes and leaves `out` empty.
  if (in.size() % (rowBytes + 1)) return false;
  out->clear();
  // PNG takes the row above the first one as all zeros.
  std::vector<uint8_t> prior(rowBytes, 0), row(rowBytes);
  for (size_t at = 0; at < in.size(); at += rowBytes + 1) {
    const uint8_t type = in[at];
    for (size_t i = 0; i < rowBytes; ++i) {
      // a is the byte one pixel to the left, b the one above, c the one above a; a missing left
      // neighbour counts as 0. All three are already reconstructed values.
      const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
      int predicted = 0;
      switch (type) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          // With a 10, b 20 and c 15, p is 15 and the distances are 5, 5 and 0, so c is taken.
          // Ties go to a, then b.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          return false;
      }
      // The sum wraps modulo 256, as the filters are defined on bytes.
      row[i] = static_cast<uint8_t>(in[at + 1 + i] + predicted);
    }
    out->insert(out->end(), row.begin(), row.end());
    prior = row;
  }
  return true;
}

inline std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& z, size_t expected) {
  // The spare byte lets a stream that is one byte too long show up as a wrong size; a longer or
  // damaged one gives an empty result.
  std::vector<uint8_t> out(expected + 1);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, z.data(), z.size()) != Z_OK) return {};
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
  // compress2 needs room for the worst case and then sets `size` to the bytes written.
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> z(size);
  if (compress2(z.data(), &size, data.data(), data.size(), 6) != Z_OK) return {};
  z.resize(size);
  return z;
}

inline uint32_t BigEndian32(const uint8_t* p) {
  // Widening first keeps a top byte of 0x80 or more from being shifted into the sign bit of an
  // int.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct PngFile {
  uint32_t width = 0, height = 0;
  uint8_t bitDepth = 0, colorType = 0;
  std::vector<uint8_t> idat;  // the zlib stream of all IDAT chunks
};

// The header and image data of a PNG file; false when it is not one.
inline bool ParsePng(const std::vector<uint8_t>& f, PngFile* png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (f.size() < 8 || !std::equal(kSignature, kSignature + 8, f.begin())) return false;
  // A chunk has 12 bytes besides its data: length, type and checksum. The checksum is stepped
  // over.
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t len = BigEndian32(&f[at]);
    if (at + 12 + len > f.size()) return false;
    const std::string type(f.begin() + at + 4, f.begin() + at + 8);
    const uint8_t* data = &f[at + 8];
    if (type == "IHDR") {
      png->width = BigEndian32(data);
      png->height = BigEndian32(data + 4);
      png->bitDepth = data[8];
      png->colorType = data[9];
    } else if (type == "IDAT") {
      // The chunks may split the zlib stream anywhere, so they are joined before inflating.
      png->idat.insert(png->idat.end(), data, data + len);
    } else if (type == "IEND") {
      // A width still at 0 means no usable IHDR came before the end.
      return png->width > 0;
    }
    at += 12 + len;
  }
  return false;
}

}  // namespace pdfcodecs_test

#endif
