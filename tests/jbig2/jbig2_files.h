// JBIG2 files for the tests: writing sequential files of page information and region
// segments, and walking files whose page holds only generic and refinement regions, which
// the region decoders then decode (the library's segment code is not needed for these).
#ifndef PDFC_TESTS_JBIG2_JBIG2_FILES_H
#define PDFC_TESTS_JBIG2_JBIG2_FILES_H

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/owned.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_image.h"
#include "jbig2/refinement_region.h"

namespace pdfcodecs {
namespace test {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order of JBIG2 integers: 300 becomes 00 00 01 2C.
inline void Put32(Bytes* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(static_cast<uint8_t>(v >> s));
}
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A sequential one-page file being written.
class FileWriter {
 public:
  // The file header is the eight identifying bytes, the flags 0x01 for sequential order with a
  // known page count, and the count, 1.
  FileWriter() {
    bytes_ = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
    Put32(&bytes_, 1);
  }
  // Writes the short header form, which leaves two rules to the caller: at most 4 referred
  // segments, as larger values of the three-bit count do not mean a plain count, and referred
  // numbers that fit in one byte.
  void Segment(uint8_t type, const Bytes& data, const std::vector<uint8_t>& referred = {}) {
    Put32(&bytes_, ++number_);
    bytes_.push_back(type);
    // The count sits in the top three bits, so one referred segment gives 0x20.
    bytes_.push_back(static_cast<uint8_t>(referred.size() << 5));
    bytes_.insert(bytes_.end(), referred.begin(), referred.end());
    bytes_.push_back(1);  // page
    Put32(&bytes_, static_cast<uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void PageInfo(uint32_t w, uint32_t h) {
    Bytes d;
    Put32(&d, w);
    Put32(&d, h);
    Put32(&d, 0);
    Put32(&d, 0);
    // The flags byte and the two striping bytes bring the data to 19 bytes; zeros mean a white
    // page without stripes.
    d.insert(d.end(), {0, 0, 0});
    Segment(48, d);
  }
  // These 17 bytes open the data of each region segment; the caller appends the region's own flags
  // and coded data.
  static Bytes RegionInfo(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t op) {
    Bytes d;
    Put32(&d, w);
    Put32(&d, h);
    Put32(&d, x);
    Put32(&d, y);
    d.push_back(op);
    return d;
  }
  // Adds two segments each time, so it is meant to be called once, after the last region.
  Bytes Finish() {
    Segment(49, {});
    Segment(51, {});
    return bytes_;
  }
  // The number of the segment written last, for the referred list of a later one.
  uint8_t number() const { return static_cast<uint8_t>(number_); }

 private:
  Bytes bytes_;
  uint32_t number_ = 0;
};

// Decodes the page of a file of page information, generic and refinement regions. An empty
// message is success; else it says what the walker does not handle or what failed.
class RegionFileWalker {
 public:
  std::string Decode(const Bytes& file) {
    static const uint8_t kId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 9 || std::memcmp(file.data(), kId, 8) != 0) return "no file header";
    if (!(file[8] & 1)) return "random-access organisation";
    // Bit 1 says that the page count is unknown. Its four bytes are then absent, and the segments
    // start at 9 instead of 13.
    size_t pos = file[8] & 2 ? 9 : 13;
    // 11 bytes is the shortest header: number 4, flags 1, count 1, page 1, length 4.
    while (pos + 11 <= file.size()) {
      const uint32_t number = Get32(&file[pos]);
      const uint8_t flags = file[pos + 4];
      pos += 5;
      uint32_t count = file[pos] >> 5;
      if (count == 7) return "long referred-to form";
      ++pos;
      std::vector<uint32_t> referred;
      // The size of a referred number depends on the segment's own number: segment 256 still uses
      // one byte each, segment 257 two.
      const size_t size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
      for (uint32_t i = 0; i < count; ++i, pos += size) {
        uint32_t r = 0;
        for (size_t k = 0; k < size; ++k) r = r << 8 | file[pos + k];
        referred.push_back(r);
      }
      // Bit 6 of the flags makes the page number four bytes long.
      pos += flags & 0x40 ? 4 : 1;
      if (pos + 4 > file.size()) return "truncated header";
      const uint32_t length = Get32(&file[pos]);
      pos += 4;
      if (length == 0xFFFFFFFF || pos + length > file.size()) return "unknown or long data length";
      const std::string r = Segment(number, flags & 0x3F, referred, &file[pos], length);
      if (!r.empty()) return r;
      pos += length;
    }
    return page_.image().data ? "" : "no page";
  }
  const DJBig2Image& page() const { return page_.image(); }

 private:
  std::string Segment(uint32_t number, uint32_t type, const std::vector<uint32_t>& referred,
                      const uint8_t* d, uint32_t n) {
    switch (type) {
      case 48:
        if (n < 19) return "short page information";
        if (Get32(d + 4) == 0xFFFFFFFF) return "unknown page height";
        if (page_.Create(Get32(d), Get32(d + 4)) != 0) return "page too large";
        // Bit 2 of the page flags is the default pixel, black if set.
        Jbig2ImageFill(&page_.image(), d[16] & 4);
        return "";
      case 36:
      case 38:
      case 39:
        // Type 36 is an intermediate region, kept for a later refinement; 38 and 39 go straight
        // onto the page.
        return Generic(number, type != 36, d, n);
      case 40:
      case 42:
      case 43:
        return Refinement(number, type != 40, referred, d, n);
      // Ends of page, stripe and file, profiles and extensions draw nothing, so they are passed
      // over.
      case 49:
      case 50:
      case 51:
      case 52:
      case 62:
        return "";
      default:
        return "segment type " + std::to_string(type);
    }
  }

  std::string Generic(uint32_t number, bool immediate, const uint8_t* d, uint32_t n) {
    if (n < 18) return "short generic region";
    GenericRegionParams p;
    p.MMR = d[17] & 1;
    p.GBTEMPLATE = p.MMR ? 0 : (d[17] >> 1) & 3;
    p.TPGDON = !p.MMR && (d[17] & 8);
    // Template 0 has four adaptive pixels of two bytes each, the other templates one, and MMR
    // none. The coded data therefore starts at byte 26, 20 or 18.
    uint32_t at = p.MMR ? 0 : p.GBTEMPLATE == 0 ? 8 : 2;
    if (n < 18 + at) return "short generic region";
    std::memcpy(p.GBAT, d + 18, at);
    Jbig2Bitmap region;
    if (region.Create(Get32(d), Get32(d + 4)) != 0) return "region too large";
    if (DecodeGenericRegion(p, d + 18 + at, n - 18 - at, &region.image()) != 0)
      return "generic region failed";
    return Place(number, immediate, d, std::move(region));
  }

  std::string Refinement(uint32_t number, bool immediate, const std::vector<uint32_t>& referred,
                         const uint8_t* d, uint32_t n) {
    if (n < 18) return "short refinement region";
    RefinementRegionParams p;
    p.GRTEMPLATE = d[17] & 1;
    p.TPGRON = d[17] & 2;
    const uint32_t at = p.GRTEMPLATE == 0 ? 4 : 0;
    if (n < 18 + at) return "short refinement region";
    std::memcpy(p.GRAT, d + 18, at);
    const uint32_t w = Get32(d), h = Get32(d + 4), x = Get32(d + 8), y = Get32(d + 12);
    // Declared outside the branch because GRREFERENCE may point into it until the region is
    // decoded.
    Jbig2Bitmap cut;
    if (referred.empty()) {
      // The page where the region lies is the reference.
      if (cut.Create(w, h) != 0) return "region too large";
      // The negative offsets bring the page's pixel (x, y) to (0, 0) of the cut. Widening comes
      // first, as negating a uint32_t would wrap.
      Jbig2Compose(&cut.image(), page_.image(), -int64_t{x}, -int64_t{y}, kJbig2ComposeReplace);
      p.GRREFERENCE = &cut.image();
    } else {
      // The first referred number is the one looked up; it must name an intermediate region that
      // Place has already stored.
      auto it = intermediate_.find(referred[0]);
      if (it == intermediate_.end()) return "referred region missing";
      p.GRREFERENCE = &it->second->image();
    }
    Jbig2Bitmap region;
    if (region.Create(w, h) != 0) return "region too large";
    MKBlock cx(RefinementContextCount(p.GRTEMPLATE));
    // Arithmetic decoding starts from contexts of 0; leftover values would change the decoded
    // pixels.
    std::memset(cx.get(), 0, cx.size());
    Jbig2MqDecoder mq;
    mq.Init(d + 18 + at, n - 18 - at);
    if (DecodeRefinementArith(p, cx.get(), &mq, &region.image()) != 0)
      return "refinement region failed";
    return Place(number, immediate, d, std::move(region));
  }

  std::string Place(uint32_t number, bool immediate, const uint8_t* info, Jbig2Bitmap region) {
    if (immediate) {
      if (!page_.image().data) return "region before the page";
      // info is the start of the segment data: x at byte 8, y at 12, and the combination operator
      // in the low three bits of byte 16.
      Jbig2Compose(&page_.image(), region.image(), Get32(info + 8), Get32(info + 12), info[16] & 7);
    } else {
      intermediate_[number] = std::make_unique<Jbig2Bitmap>(std::move(region));
    }
    return "";
  }

  Jbig2Bitmap page_;
  // Regions of types 36 and 40 by segment number; a later one with the same number replaces the
  // earlier.
  std::map<uint32_t, std::unique_ptr<Jbig2Bitmap>> intermediate_;
};

}  // namespace test
}  // namespace pdfcodecs

#endif
