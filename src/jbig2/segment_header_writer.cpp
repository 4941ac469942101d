/*
 * Serialises headers field by field through chained puts, so the first failed one stops the rest;
 * bytes already appended are not taken back.
 */
#include "jbig2/segment_header_writer.h"

namespace pdfcodecs {

namespace {

constexpr size_t kShortReferredMax = 4;
constexpr uint32_t kLongReferredForm = 0xE0000000;
constexpr uint8_t kLargePage = 0x40;

bool WriteReferredCount(uint32_t count, Jbig2OutBuffer* out) {
  // The count sits in the top three bits, the retention bits below stay 0: 3 gives 0x60.
  if (count <= kShortReferredMax) return out->Put(static_cast<uint8_t>(count << 5));
  if (!out->PutBE(count | kLongReferredForm, 4)) return false;
  // One retention bit for this segment and each referred one, all 0.
  for (uint32_t i = 0; i < (uint64_t{count} + 8) / 8; ++i)
    if (!out->Put(0)) return false;
  return true;
}

}  // namespace

bool Jbig2WriteSegmentHeader(const Jbig2SegmentHeader& header, Jbig2OutBuffer* out) {
  const bool largePage = header.page > 0xFF;
  const uint8_t flags = static_cast<uint8_t>(header.type() | (largePage ? kLargePage : 0));
  // Sized by this segment's own number, since it refers only to lower ones: segment 256 refers to
  // at most 255, which fits a byte.
  const size_t numberSize = header.number <= 256 ? 1 : header.number <= 65536 ? 2 : 4;
  bool ok = out->PutBE(header.number, 4) && out->Put(flags) &&
            WriteReferredCount(static_cast<uint32_t>(header.referred.size()), out);
  for (size_t i = 0; ok && i < header.referred.size(); ++i)
    ok = out->PutBE(header.referred[i], numberSize);
  return ok && out->PutBE(header.page, largePage ? 4 : 1) && out->PutBE(header.dataLength, 4);
}

bool Jbig2WriteFileHeader(bool sequential, uint32_t pages, Jbig2OutBuffer* out) {
  return out->Append(kJbig2FileMagic, sizeof kJbig2FileMagic) && out->Put(sequential ? 1 : 0) &&
         out->PutBE(pages, 4);
}

}  // namespace pdfcodecs
