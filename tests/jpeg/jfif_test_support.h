// Feeding JPEG streams to the JFIF decoder in chunks, and a printable summary of what it
// read, so that two ways of feeding can be compared.
#ifndef PDFC_TESTS_JPEG_JFIF_TEST_SUPPORT_H
#define PDFC_TESTS_JPEG_JFIF_TEST_SUPPORT_H

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "jpeg/jfif_app_segments.h"
#include "jpeg/jfif_decoder_state.h"
#include "jpeg/jfif_frame_header.h"
#include "jpeg/jfif_huffman_segment.h"
#include "jpeg/jfif_quant_segment.h"
#include "jpeg/jfif_restart_interval.h"
#include "jpeg/jfif_scan_header.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace jfif_test {

using Bytes = std::vector<uint8_t>;

inline std::string FixturePath(const std::string& name) {
  return std::string(PDFC_SOURCE_DIR) + "/tests/jpeg/fixtures/" + name;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// One line per record: kind, marker, offset, length and the fields of its kind.
inline std::string DescribeRecord(const DJFIFSegment& s) {
  std::ostringstream o;
  o << static_cast<int>(s.kind) << " m=" << std::hex << int{s.marker} << std::dec
    << " at=" << s.offset << " L=" << s.length;
  switch (s.kind) {
    case JfifSegmentKind::kFrameHeader: {
      const auto& f = static_cast<const DJFIFFrameHeader&>(s);
      o << " P=" << int{f.P} << " Y=" << f.Y << " X=" << f.X << " Nf=" << int{f.Nf}
        << " ren=" << f.idsRenumbered
        << " c=" << Hex(&f.components[0].id, 3u * std::min<uint32_t>(f.Nf, kJfifMaxComponents));
      break;
    }
    case JfifSegmentKind::kHuffmanTables:
      for (const auto& t : static_cast<const DJFIFHuffmanSegment&>(s).tables)
        o << " [" << Hex(&t.tcth, 1) << Hex(t.counts, 16) << " n=" << t.valueCount
          << " v=" << (t.hasValues ? Hex(t.values, t.valueCount) : "-") << "]";
      break;
    case JfifSegmentKind::kQuantTables: {
      const auto& q = static_cast<const DJFIFQuantSegment&>(s);
      for (const auto& t : q.tables) o << " [" << Hex(&t.pqtq, 1) << Hex(t.data, t.size()) << "]";
      o << " dropped=" << q.droppedIncomplete;
      break;
    }
    case JfifSegmentKind::kRestartInterval:
      o << " Ri=" << static_cast<const DJFIFRestartInterval&>(s).Ri;
      break;
    case JfifSegmentKind::kScanHeader: {
      const auto& h = static_cast<const DJFIFScanHeader&>(s);
      o << " Ns=" << int{h.Ns} << " c=" << Hex(&h.components[0].selector, 2u * h.Ns)
        << " Ss=" << int{h.Ss} << " Se=" << int{h.Se} << " AhAl=" << int{h.AhAl};
      break;
    }
    case JfifSegmentKind::kApp0: {
      const auto& a = static_cast<const DJFIFApp0&>(s);
      o << " id=" << Hex(a.identifier, 5) << " jfif=" << a.isJfif << " ext=" << int{a.extensionCode}
        << " v=" << int{a.versionMajor} << "." << int{a.versionMinor} << " u=" << int{a.units}
        << " d=" << a.Xdensity << "x" << a.Ydensity << " t=" << int{a.Xthumbnail} << "x"
        << int{a.Ythumbnail};
      break;
    }
    case JfifSegmentKind::kApp14: {
      const auto& a = static_cast<const DJFIFApp14&>(s);
      o << " id=" << Hex(a.identifier, 5) << " adobe=" << a.isAdobe << " v=" << a.version
        << " f=" << a.flags0 << "," << a.flags1 << " t=" << int{a.transform};
      break;
    }
    default:
      break;
  }
  return o.str();
}

inline std::string DescribeRecords(const DJFIFDecoderState& d) {
  std::string s;
  for (const DJFIFSegment* r : d.segments) s += DescribeRecord(*r) + "\n";
  return s;
}

inline std::string DescribeQueries(DJFIFDecoderState& d) {
  std::ostringstream o;
  o << "type=" << (d.frameType & 0x3F) << " flags=" << std::hex << d.frameType << std::dec
    << " bpc=" << d.bitsPerChannel << " size=" << d.width << "x" << d.height
    << " dpi=" << d.xResolution << "x" << d.yResolution << " adobe=" << d.adobeMarkerFound << "/"
    << int{d.adobeTransform} << " comps=" << d.frame.componentCount()
    << " pos=" << d.input.position;
  return o.str();
}

// The chunk sizes of a feeding plan: the size of the next chunk at stream offset `at`.
using ChunkPlan = std::function<size_t(size_t at)>;

inline ChunkPlan Whole() {
  return [](size_t) { return SIZE_MAX; };
}
inline ChunkPlan EveryByte() {
  return [](size_t) { return 1; };
}
// Sizes 1 to `most`, from a fixed pseudo-random sequence.
inline ChunkPlan Random(uint32_t seed, size_t most) {
  auto state = std::make_shared<uint32_t>(seed);
  return [state, most](size_t) {
    *state = *state * 1103515245u + 12345u;
    return 1 + (*state >> 8) % most;
  };
}

struct FeedOutcome {
  std::vector<int32_t> results;  // every result but kNeedInput, in order
  std::string records;
  std::string queries;
};

// Feeds `data` to `d` by `plan` until the input is used up, a failure, or (in header mode)
// the header. Each chunk lives in a block of its own that is freed once the decoder has
// asked for more, so a read of a chunk it gave back is caught by the sanitizer build.
inline FeedOutcome Feed(DJFIFDecoderState& d, const Bytes& data, ChunkPlan plan,
                        bool withOffsets = false, size_t limit = SIZE_MAX) {
  FeedOutcome out;
  const size_t end = std::min(limit, data.size());
  size_t at = 0;
  std::unique_ptr<uint8_t[]> chunk;
  for (int guard = 0; guard < 10000000; ++guard) {
    if (d.state == kJfifDone && d.input.bufferNext < d.input.bufferLength) {
      // A finished progressive image waits for the next buffer: the rest of this one, from
      // the position the decoder reached, as a caller would give it.
      const uint32_t used = d.input.bufferNext;
      d.SetInputBuffer(d.input.buffer + used, d.input.bufferLength - used, kJfifNoOffset);
    }
    const int32_t r = d.state == kJfifDone ? kNeedInput : d.ProcessDecode();
    if (r == kNeedInput) {
      if (at >= end) break;
      const size_t n = std::min(plan(at), end - at);
      chunk.reset(new uint8_t[n]);
      std::copy(data.begin() + at, data.begin() + at + n, chunk.get());
      const uint32_t offset = withOffsets ? static_cast<uint32_t>(at) : kJfifNoOffset;
      d.SetInputBuffer(chunk.get(), static_cast<uint32_t>(n), offset);
      at += n;
      continue;
    }
    out.results.push_back(r);
    if (Failed(r) || (r == kImageComplete && d.HeaderMode())) break;
  }
  out.records = DescribeRecords(d);
  out.queries = DescribeQueries(d);
  return out;
}

// A marker segment: 0xFF, the code, the length (payload + 2) and the payload.
inline Bytes Seg(uint8_t code, const Bytes& payload) {
  const size_t L = payload.size() + 2;
  Bytes s = {0xFF, code, static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}
// The same with a length field that says `L`, whatever the payload.
inline Bytes SegL(uint8_t code, uint16_t L, const Bytes& payload) {
  Bytes s = {0xFF, code, static_cast<uint8_t>(L >> 8), static_cast<uint8_t>(L)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}
inline Bytes Sof(uint8_t code, uint8_t P, uint16_t Y, uint16_t X, const Bytes& comps) {
  Bytes p = {P,
             static_cast<uint8_t>(Y >> 8),
             static_cast<uint8_t>(Y),
             static_cast<uint8_t>(X >> 8),
             static_cast<uint8_t>(X),
             static_cast<uint8_t>(comps.size() / 3)};
  p.insert(p.end(), comps.begin(), comps.end());
  return Seg(code, p);
}
// A stream from pieces of bytes.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace jfif_test
}  // namespace pdfcodecs

#endif
