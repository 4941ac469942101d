// A small writer of JBIG2 segments and files for the tests.
#ifndef PDFC_TESTS_JBIG2_JBIG2_WRITER_H
#define PDFC_TESTS_JBIG2_JBIG2_WRITER_H

#include <cstdint>
#include <vector>

#include "support/streams.h"

namespace pdfcodecs_test {

// Builds JBIG2 byte streams by appending to Bytes vectors, multi-byte fields going out big-endian
// through PutBE. A test fills TestSegment values, directly or through Plain, PageInfo and
// EndOfStripe, and Stream joins their headers and data in the organisation's order. Numbers, types
// and data are written as given, unsorted and unchecked, so a test can also make streams that
// break the format.
inline void PutBE(Bytes& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct TestSegment {
  uint32_t number = 0;
  uint8_t type = 0;
  uint32_t page = 1;
  std::vector<uint32_t> referred;
  Bytes data;
  bool longPage = false;       // a 4-byte page association
  bool longReferred = false;   // the long referred-to form even for up to 4 segments
  bool unknownLength = false;  // a data length of 0xFFFFFFFF
};

inline Bytes SegmentHeader(const TestSegment& s) {
  Bytes out;
  PutBE(out, s.number, 4);
  out.push_back(static_cast<uint8_t>(s.type | (s.longPage ? 0x40 : 0)));
  const uint32_t count = static_cast<uint32_t>(s.referred.size());
  if (count <= 4 && !s.longReferred) {
    // The count takes the top three bits and the retention bits stay 0: 3 referred segments give
    // 0x60.
    out.push_back(static_cast<uint8_t>(count << 5));
  } else {
    PutBE(out, 0xE0000000u | count, 4);
    // One bit for each referred segment and one for this segment, rounded up to bytes: 7 referred
    // take 1 byte, 8 take 2.
    out.insert(out.end(), (count + 1 + 7) / 8, 0);  // retention bits
  }
  // The width follows this segment's own number, not the referred ones: 256 still gives 1 byte,
  // 257 gives 2.
  const int numberSize = s.number <= 256 ? 1 : s.number <= 65536 ? 2 : 4;
  for (uint32_t r : s.referred) PutBE(out, r, numberSize);
  // A page above 255 needs longPage, since PutBE keeps only the low byte here.
  PutBE(out, s.page, s.longPage ? 4 : 1);
  PutBE(out, s.unknownLength ? 0xFFFFFFFFu : static_cast<uint32_t>(s.data.size()), 4);
  return out;
}

inline Bytes FileHeader(bool sequential, bool withPageCount = true, uint32_t pages = 1) {
  Bytes out = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  // Bit 1 says the page count is unknown, so the four-byte field must then be absent.
  out.push_back(static_cast<uint8_t>((sequential ? 1 : 0) | (withPageCount ? 0 : 2)));
  if (withPageCount) PutBE(out, pages, 4);
  return out;
}

enum class Organisation { kSequential, kRandomAccess, kEmbedded };

// The segments in the organisation's order (a file header first unless embedded).
inline Bytes Stream(Organisation org, const std::vector<TestSegment>& segments) {
  Bytes out;
  if (org != Organisation::kEmbedded) out = FileHeader(org == Organisation::kSequential);
  if (org == Organisation::kRandomAccess) {
    // All headers precede all data, so both loops must keep one order: a reader pairs them by
    // position and length.
    for (const TestSegment& s : segments) {
      const Bytes h = SegmentHeader(s);
      out.insert(out.end(), h.begin(), h.end());
    }
    for (const TestSegment& s : segments) out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
  }
  for (const TestSegment& s : segments) {
    const Bytes h = SegmentHeader(s);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), s.data.begin(), s.data.end());
  }
  return out;
}

// Page information data: flags bit 2 is the default pixel; striping bit 15 = striped.
inline Bytes PageInfoData(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0,
                          uint32_t xres = 0, uint32_t yres = 0) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, xres, 4);
  PutBE(out, yres, 4);
  out.push_back(flags);
  PutBE(out, striping, 2);
  return out;
}

// The 17 bytes that open a region segment's data; the caller appends the rest.
inline Bytes RegionInfoData(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint8_t op) {
  Bytes out;
  PutBE(out, width, 4);
  PutBE(out, height, 4);
  PutBE(out, x, 4);
  PutBE(out, y, 4);
  out.push_back(op);
  return out;
}

inline TestSegment PageInfo(uint32_t number, uint32_t page, Bytes data) {
  TestSegment s;
  s.number = number;
  s.type = 48;
  s.page = page;
  s.data = std::move(data);
  return s;
}

inline TestSegment Plain(uint32_t number, uint8_t type, uint32_t page, Bytes data = {}) {
  TestSegment s;
  s.number = number;
  s.type = type;
  s.page = page;
  s.data = std::move(data);
  return s;
}

inline TestSegment EndOfStripe(uint32_t number, uint32_t page, uint32_t row) {
  Bytes d;
  PutBE(d, row, 4);
  return Plain(number, 50, page, d);
}

}  // namespace pdfcodecs_test

#endif
