// DHT: Lh, then tables of a Tc/Th byte, 16 counts and their values while the segment
// holds a whole table header.
#include "jpeg/jfif_huffman_segment.h"

#include <cstring>

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Reads a segment of Huffman tables as a loop over a resumable state: in.parseState names the part
// due next and in.remaining the segment bytes not yet accounted for. Headers and values alternate
// until fewer than 17 bytes remain, and those are skipped. A table is pushed before its values are
// read, so the values state fills the last one on whichever call the bytes arrive.
enum Field : int32_t { kLh = 0, kTableHeader, kValues, kRest };
constexpr int32_t kTableHeaderSize = 17;
}  // namespace

DJFIFSegment* DJFIFHuffmanSegment::Clone() const {
  return CloneJfifTableSegment(*this);
}

int32_t DJFIFHuffmanSegment::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  for (;;) {
    switch (in.parseState) {
      case kLh:
        if (!(p = in.Take(2))) return kNeedInput;
        length = JfifBe16(p);
        in.remaining = int32_t{length} - 2;
        if (in.remaining < kTableHeaderSize) return kWarnJpegBadTable;
        in.parseState = kTableHeader;
        break;
      case kTableHeader: {
        if (!(p = in.Take(kTableHeaderSize))) return kNeedInput;
        JfifHuffmanTableData t;
        // Zeroing leaves hasValues false, so a table refused below stays marked as absent.
        std::memset(&t, 0, sizeof t);
        t.tcth = p[0];
        std::memcpy(t.counts, p + 1, sizeof t.counts);
        for (uint8_t c : t.counts) t.valueCount = static_cast<uint16_t>(t.valueCount + c);
        if (!tables.Push(t)) return kErrNoMemory;
        // Counts the segment cannot hold: the table stays without values.
        if (t.valueCount > kJfifMaxHuffmanValues || t.valueCount > in.remaining - kTableHeaderSize)
          return kWarnJpegBadTable;
        in.parseState = kValues;
        break;
      }
      case kValues: {
        JfifHuffmanTableData& t = tables.back();
        if (!(p = in.Take(t.valueCount))) return kNeedInput;
        std::memcpy(t.values, p, t.valueCount);
        t.hasValues = true;
        // Header and values are deducted together only here, which is why the fit check above
        // subtracts the 17 itself. With Lh = 31, remaining starts at 29; 12 values bring it to 0
        // and kRest follows.
        in.remaining -= kTableHeaderSize + t.valueCount;
        in.parseState = in.remaining >= kTableHeaderSize ? kTableHeader : kRest;
        break;
      }
      case kRest:
        in.Skip(static_cast<uint32_t>(in.remaining));
        return kDone;
      default:
        return kErrArgument;
    }
  }
}

}  // namespace pdfcodecs
