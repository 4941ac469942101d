/*
 * Reports what the headers of a JPEG stream in memory say. The printer and the precision query
 * each set up their own decoder in header mode, give it all the data at once and run it before
 * they read its getters. A precision of 0 after that run means no frame header was reached. The
 * printer also adds two further opinions: whether the tool's own JPEG decoding would refuse the
 * frame, and what a separate stream-info function reads from the same bytes.
 */
#include "jpeg_info.h"

#include <algorithm>
#include <cstdio>

#include "jfif_entries.h"
#include "pdfcodecs/jfif.h"
#include "pdfcodecs/jpeg_core.h"
#include "pdfcodecs/results.h"
#include "pixel_input.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DJFIFDecoder;

// GetTypeJPEG bits.
constexpr uint32_t kProgressive = 0x01;
constexpr uint32_t kLossless = 0x02;
constexpr uint32_t kDifferential = 0x04;
constexpr uint32_t kArithmetic = 0x08;
constexpr uint32_t kBaseline = 0x10;
constexpr uint32_t kDhp = 0x20;

std::string FrameKind(uint32_t type) {
  // The order of the tests decides when several bits are set: lossless wins over progressive, and
  // progressive over baseline. Type 0x09 gives "progressive, arithmetic coding"; with none of the
  // three bits the frame is called extended sequential.
  std::string text = type & kLossless      ? "lossless"
                     : type & kProgressive ? "progressive"
                     : type & kBaseline    ? "baseline sequential"
                                           : "extended sequential";
  if (type & kDifferential) text += ", differential (hierarchical)";
  text += type & kArithmetic ? ", arithmetic coding" : ", Huffman coding";
  return type & kDhp ? text + ", DHP marker" : text;
}

const char* ColourSpaceName(DJFIFDecoder::JColorSpace space) {
  switch (space) {
    case DJFIFDecoder::kColorGrey:
      return "grey";
    case DJFIFDecoder::kColorYCbCr:
      return "YCbCr";
    case DJFIFDecoder::kColorYCCK:
      return "YCCK";
    case DJFIFDecoder::kColorRGB:
      return "RGB";
    case DJFIFDecoder::kColorCMYK:
      return "CMYK";
    default:
      return "other";
  }
}

std::string AdobeText(DJFIFDecoder& d) {
  // Tested first so that a missing marker is not reported as transform 0, which has a meaning of
  // its own.
  if (!d.IsAdobeMarkerFound()) return "none";
  const uint32_t t = d.GetAdobeMarkerValue();
  const char* meaning = t == 0   ? " (no transform: RGB or CMYK)"
                        : t == 1 ? " (YCbCr)"
                        : t == 2 ? " (YCCK)"
                                 : " (unknown)";
  return "transform " + std::to_string(t) + meaning;
}

std::string ResolutionText(DJFIFDecoder& d) {
  // One known axis is enough to print both, the other then showing as 0.
  if (d.GetXDpi() == 0 && d.GetYDpi() == 0) return "not given";
  return std::to_string(d.GetXDpi()) + " x " + std::to_string(d.GetYDpi()) + " dpi";
}

const char* LibjpegSpaceName(pdfcodecs::JPEG_COLOR_SPACE space) {
  // Indexed by the enumerator's value, so the names must keep the enum's order, with YCCK last;
  // the range check below relies on that.
  constexpr const char* kNames[] = {"unknown", "grey", "RGB", "YCbCr", "CMYK", "YCCK"};
  return space >= 0 && space <= pdfcodecs::kJcsYCCK ? kNames[space] : "unknown";
}

}  // namespace

std::string StreamInfoText(StreamInfoFunction info, std::vector<uint8_t>& data) {
  pdfcodecs::DSizedMemoryBlock in;
  const int32_t stored = FillMemoryStream(data, &in);
  // Failures come back as text, not as a code: "not run" when the data could not be put into a
  // stream, "refused" when the function itself failed.
  if (pdfcodecs::Failed(stored)) return "not run, " + DescribeResult(stored);
  uint32_t w = 0, h = 0, components = 0, bits = 0;
  pdfcodecs::JPEG_COLOR_SPACE space = pdfcodecs::kJcsUnknown;
  const int32_t r = info(&in, 0, w, h, components, bits, space);
  if (pdfcodecs::Failed(r)) return "refused, " + DescribeResult(r);
  return std::to_string(w) + " x " + std::to_string(h) + ", " + std::to_string(components) +
         (components == 1 ? " component, " : " components, ") + std::to_string(bits) +
         " bits, colour space " + LibjpegSpaceName(space);
}

bool LooksLikeJpeg(std::vector<uint8_t>& data) {
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(data.size(), 4));
  return n > 0 && DJFIFDecoder::CheckStreamFormat(data.data(), n) == pdfcodecs::kDone;
}

uint32_t JpegFramePrecision(std::vector<uint8_t>& data) {
  DJFIFDecoder d;
  d.SetFlags(DJFIFDecoder::kModeMask, DJFIFDecoder::kHeaderMode);
  d.SetInputBuffer(data.data(), static_cast<uint32_t>(data.size()), 0);
  // A decoder failure gives 0 as well, so a caller cannot tell refused headers from ones that end
  // early.
  return pdfcodecs::Failed(d.ProcessDecode()) ? 0 : d.GetBitsPerChannel();
}

int PrintJpegInfo(const std::string& name, std::vector<uint8_t>& data) {
  DJFIFDecoder d;
  d.SetFlags(DJFIFDecoder::kModeMask, DJFIFDecoder::kHeaderMode);
  d.SetInputBuffer(data.data(), static_cast<uint32_t>(data.size()), 0);
  const int32_t r = d.ProcessDecode();
  if (pdfcodecs::Failed(r)) {
    PrintResultLine("info", "the JPEG decoder refused the headers of '" + name + "'", r);
    return kExitFailure;
  }
  // Running out of data before the frame header need not count as a failure above, so the missing
  // precision is what shows it; the frame fields below would mean nothing.
  if (d.GetBitsPerChannel() == 0) {
    PrintResultLine("info", "'" + name + "' ends before its frame header (SOF)",
                    pdfcodecs::kErrDamaged);
    return kExitFailure;
  }
  const uint32_t components = d.GetComponentsCount();
  std::printf("%s: JPEG, %s\n", name.c_str(), FrameKind(d.GetTypeJPEG()).c_str());
  std::printf("precision: %u bits\n", d.GetBitsPerChannel());
  std::printf("size: %u x %u pixels\n", d.WidthImage(), d.HeightImage());
  std::printf("components: %u\n", components);
  for (uint32_t i = 0; i < components; ++i) {
    // One byte holds both factors, horizontal in the high four bits: 0x21 prints as 2 x 1.
    const uint32_t sampling = d.GetComponentSampling(i);
    std::printf("  component %u: sampling %u x %u\n", i + 1, sampling >> 4, sampling & 0x0F);
  }
  std::printf("colour space: %s\n", ColourSpaceName(d.GetColorSpace()));
  std::printf("resolution: %s\n", ResolutionText(d).c_str());
  std::printf("Adobe marker: %s\n", AdobeText(d).c_str());
  const std::string refusal = JfifFrameRefusal(d);
  std::printf("decode --decoder=jfif: %s\n", refusal.empty() ? "yes" : ("no, " + refusal).c_str());
  // A refusal here only changes the printed text; the exit status stays kExitOk.
  std::printf("DCT_GetStreamInfo: %s\n",
              StreamInfoText(pdfcodecs::DCT_GetStreamInfo, data).c_str());
  return kExitOk;
}

}  // namespace pdfcodecs_tool
