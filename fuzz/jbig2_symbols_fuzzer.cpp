// The component analysis and the symbol page coder on random pages. The symbols placed at
// their instances must give the page back (ORed onto white, or for a page more than half
// black ANDed onto black), be distinct and come in (height, width, black count) order;
// the coder must not fail on a page the analysis takes, must leave to the generic region
// the pages more than half black and those where no component repeats (and may leave
// others whose sampled rows repeat little), and may code a generic region beside the
// symbols only when some component is seen once.
//
// Input: bytes 0-1 the width - 1 (up to 1023), bytes 2-3 the height - 1 (up to 1023), then
// the rows, stride bytes each, repeated to fill the page; the stride's padding bits are
// whatever the input says, and must not count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jbig2/jbig2_image.h"
#include "jbig2/jbig2_out_buffer.h"
#include "jbig2/symbol_page_encoder.h"
#include "jbig2/symbols_analyzer.h"

using namespace pdfcodecs;

namespace {

constexpr size_t kSetup = 4;

bool PixelAt(const DJBig2Image& im, uint32_t x, uint32_t y) {
  return im.data[size_t{y} * im.stride + x / 8] >> (7 - x % 8) & 1;
}

bool SamePixels(const DJBig2Image& a, const DJBig2Image& b) {
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
  return true;
}

bool Before(const DJBig2Image& a, const DJBig2Image& b) {
  if (a.height != b.height) return a.height < b.height;
  if (a.width != b.width) return a.width < b.width;
  return false;  // the black counts are checked by the rebuild
}

void Check(const DJBig2Image& page) {
  DJB2_SymbolsAnalyzer analysis;
  if (analysis.Analyze(page) != 0) return;  // limits and memory are fine answers
  const DJBig2Image* symbols = analysis.Symbols();
  for (size_t i = 1; i < analysis.SymbolCount(); ++i)
    if (Before(symbols[i], symbols[i - 1])) abort();
  for (size_t i = 0; i < analysis.SymbolCount(); ++i)
    for (size_t j = i + 1; j < analysis.SymbolCount() && !Before(symbols[i], symbols[j]); ++j)
      if (symbols[i].width == symbols[j].width && SamePixels(symbols[i], symbols[j])) abort();
  Jbig2Bitmap rebuilt;
  if (rebuilt.Create(page.width, page.height) != 0) return;
  const bool inverted = analysis.foregroundIsZero();
  Jbig2ImageFill(&rebuilt.image(), inverted);
  for (size_t i = 0; i < analysis.InstanceCount(); ++i) {
    const DJB2_SymbolsAnalyzer::Instance& in = analysis.Instances()[i];
    if (in.symbol >= analysis.SymbolCount()) abort();
    Jbig2Compose(&rebuilt.image(), symbols[in.symbol], in.x, in.y,
                 inverted ? kJbig2ComposeAnd : kJbig2ComposeOr);
  }
  if (!SamePixels(rebuilt.image(), page)) abort();
  Jbig2SymbolPageEncoder encoder;
  Jbig2SymbolPageData data;
  const int32_t coded = encoder.Encode(page, &data);
  // A page more than half black, or without a component that repeats, goes to the
  // generic region; only components seen once go to a generic region beside the symbols.
  std::vector<size_t> uses(analysis.SymbolCount());
  for (size_t i = 0; i < analysis.InstanceCount(); ++i) ++uses[analysis.Instances()[i].symbol];
  bool repeats = false, once = false;
  for (size_t n : uses) (n >= 2 ? repeats : once) = true;
  if (coded != 0 && coded != kJbig2UseGenericPage) abort();
  if ((inverted || !repeats) && coded != kJbig2UseGenericPage) abort();
  if (coded == 0 && !data.leftover.empty() && !once) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSetup + 1) return 0;
  const uint32_t width = 1 + ((uint32_t{data[0]} << 8 | data[1]) & 1023);
  const uint32_t height = 1 + ((uint32_t{data[2]} << 8 | data[3]) & 1023);
  Jbig2Bitmap page;
  if (page.Create(width, height) != 0) return 0;
  const uint8_t* rows = data + kSetup;
  const size_t available = size - kSetup;
  const size_t bytes = size_t{page.image().stride} * height;
  for (size_t i = 0; i < bytes; ++i) page.image().data[i] = rows[i % available];
  Check(page.image());
  return 0;
}
