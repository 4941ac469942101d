// DSCCITTCodec's decoder on hostile data with parameters from the first bytes: decoded once
// with whole buffers and once with the source and destination cut at random points, all
// output drained; both must give the same bytes, since every state survives any cut.
//
// Input: three parameter bytes (see ccitt_fuzz_params.h); byte 3: decoded-row padding
// (bits 0-1: none, 8, 16, 32), no EOL search (bit 2), row mode (bit 3), largest source
// piece (bits 4-7); byte 4: largest destination piece; bytes 5-6 seed the cuts; then the
// coded data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ccitt_fuzz_params.h"
#include "fuzz_cuts.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/memory.h"

using pdfcodecs::DSCCITTCodec;

namespace {

using pdfcodecs_fuzz::Cuts;

constexpr size_t kHeader = pdfcodecs_fuzz::kFaxParamBytes + 4;
constexpr size_t kMaxData = 8 * 1024;
// Rows may take one coded bit each: the output is cut off here.
constexpr size_t kMaxOutput = 2 * 1024 * 1024;
constexpr uint32_t kRowPadding[] = {0, DSCCITTCodec::kRowAlign8, DSCCITTCodec::kRowAlign16,
                                    DSCCITTCodec::kRowAlign32};

struct Setup {
  uint32_t flags = 0;
  int32_t k = 0;
  uint32_t width = 1;
};

Setup ReadSetup(const uint8_t* data) {
  const pdfcodecs_fuzz::FaxParams p = pdfcodecs_fuzz::ReadFaxParams(data);
  Setup s;
  s.k = p.k;
  s.width = p.width;
  s.flags = (p.endOfLine ? DSCCITTCodec::kEndOfLine : 0) |
            (p.blackIs1 ? DSCCITTCodec::kBlackIs1 : 0) | kRowPadding[data[3] & 3] |
            ((data[3] & 4) ? DSCCITTCodec::kNoEolSearch : 0) |
            ((data[3] & 8) ? DSCCITTCodec::kRowMode : 0);
  if (p.codedAlign == 8) s.flags |= DSCCITTCodec::kCodedAlign8;
  if (p.codedAlign == 16) s.flags |= DSCCITTCodec::kCodedAlign16;
  if (p.codedAlign == 32) s.flags |= DSCCITTCodec::kCodedAlign32;
  return s;
}

// Decodes `coded` in source and destination pieces from the cuts; all output drained.
std::vector<uint8_t> Decode(const Setup& s, const std::vector<uint8_t>& coded, Cuts in, Cuts out) {
  DSCCITTCodec codec;
  codec.SetFlags(s.flags, 0);
  codec.SetPDFnK(s.k);
  codec.SetSize(s.width, 0);
  std::vector<uint8_t> result;
  if (codec.PreDecode() < 0) return result;
  std::vector<uint8_t> source(coded), area;
  size_t used = 0;
  auto nextSource = [&]() {
    const size_t n = std::min<size_t>(in.Next(), source.size() - used);
    codec.SetSrcBuffer(source.data() + used, static_cast<uint32_t>(n));
    used += n;
  };
  auto nextArea = [&]() {
    area.assign(out.Next(), 0xA5);  // stale bytes: the decoder must assign what it writes
    codec.SetDstBuffer(area.data(), static_cast<uint32_t>(area.size()));
  };
  auto drain = [&]() {
    result.insert(result.end(), area.begin(), area.begin() + codec.GetEncPosWritten());
  };
  nextSource();
  nextArea();
  while (result.size() < kMaxOutput) {
    const uint32_t r = codec.Decode();
    if (r == DSCCITTCodec::kRowDone) continue;
    if (r == DSCCITTCodec::kDestinationFull) {
      drain();
      nextArea();
    } else if (r == DSCCITTCodec::kSourceUsed && used < source.size()) {
      nextSource();
    } else {
      break;
    }
  }
  drain();
  if (result.size() > kMaxOutput) result.resize(kMaxOutput);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size - kHeader > kMaxData) return 0;
  const int64_t live = pdfcodecs::MKLiveAllocations();
  {
    const Setup s = ReadSetup(data);
    const std::vector<uint8_t> coded(data + kHeader, data + size);
    const uint32_t seed = static_cast<uint32_t>(data[5]) << 8 | data[6];
    const uint32_t mostIn = 1u << (data[3] >> 4);
    const uint32_t mostOut = 1 + data[4];
    const std::vector<uint8_t> whole = Decode(s, coded, Cuts(1, 1 << 30), Cuts(1, 1 << 16));
    const std::vector<uint8_t> cut = Decode(s, coded, Cuts(seed, mostIn), Cuts(~seed, mostOut));
    const size_t common = std::min(whole.size(), cut.size());
    if (common && std::memcmp(whole.data(), cut.data(), common) != 0) std::abort();
    if (whole.size() != cut.size() && common < kMaxOutput - (1 << 16)) std::abort();
  }
  if (pdfcodecs::MKLiveAllocations() != live) std::abort();
  return 0;
}
