// Regions drawn onto a page through the whole decoder, against jbig2dec: a region that
// covers its page (which may take the page bitmap's place, or be decoded straight into it)
// and one drawn over it, with every operator, on white and black pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "jbig2/jbig2dec_peer.h"
#include "jbig2_files.h"
#include "jbig2_manifest.h"
#include "jbig2_test_bitmaps.h"
#include "pdfcodecs/jbig2.h"

using namespace pdfcodecs;
using namespace pdfcodecs::test;

namespace {

// Page information whose regions may use any operator, with the default pixel given.
Bytes PageInfoData(uint32_t w, uint32_t h, int defaultPixel) {
  Bytes d;
  Put32(&d, w);
  Put32(&d, h);
  Put32(&d, 0);
  Put32(&d, 0);
  d.push_back(static_cast<uint8_t>(0x40 | defaultPixel << 2));
  d.insert(d.end(), {0, 0});
  return d;
}

// An immediate generic region (template 0, nominal AT pixels) of `im` at (x, y).
Bytes GenericRegion(const DJBig2Image& im, uint32_t x, uint32_t y, int op) {
  GenericRegionParams p;
  const int8_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  std::copy(at, at + 8, p.GBAT);
  Bytes d = FileWriter::RegionInfo(im.width, im.height, x, y, static_cast<uint8_t>(op));
  d.push_back(0);
  d.insert(d.end(), at, at + 8);
  const Bytes coded = EncodeGeneric(p, im);
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

// Our first page of a file as packed rows (1 = black), empty on failure.
pdfcodecs_test::PeerPage OurPage(const Bytes& file) {
  pdfcodecs_test::PeerPage page;
  DJbig2Codec codec;
  uint32_t xr = 0, yr = 0;
  if (codec.InitDecoder(0, nullptr, nullptr, nullptr, nullptr) < 0 ||
      codec.PumpData(file.data(), static_cast<uint32_t>(file.size())) < 0 ||
      codec.PreDecode() != 0 || codec.GetPageInfo(0, page.width, page.height, xr, yr) != 0 ||
      codec.DecodePage(0) != 0)
    return page;
  const uint8_t* data = codec.GetPageData(0);
  if (!data) return page;
  const size_t rowBytes = (size_t{page.width} + 7) / 8;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = data + size_t{y} * Jbig2Stride(page.width);
    page.rows.insert(page.rows.end(), row, row + rowBytes);
  }
  page.ok = true;
  return page;
}

void ExpectSamePage(const Bytes& file, const char* what, int defaultPixel, int op) {
  const std::vector<pdfcodecs_test::PeerPage> peer =
      pdfcodecs_test::Jbig2decPages(file.data(), file.size(), false);
  ASSERT_EQ(1u, peer.size()) << what;
  const pdfcodecs_test::PeerPage ours = OurPage(file);
  ASSERT_TRUE(ours.ok) << what;
  EXPECT_EQ(peer[0].width, ours.width);
  EXPECT_EQ(pdfcodecs_test::PixelsOnly(peer[0].rows, ours.width),
            pdfcodecs_test::PixelsOnly(ours.rows, ours.width))
      << what << ": default pixel " << defaultPixel << ", operator " << op;
}

TEST(Jbig2PageRegions, AWholePageRegionAndOneOverItDrawAsInJbig2dec) {
  std::mt19937 rng(91);
  for (int defaultPixel : {0, 1})
    for (int op = kJbig2ComposeOr; op <= kJbig2ComposeReplace; ++op)
      for (bool secondWhole : {false, true}) {
        const uint32_t w = 70 + rng() % 60, h = 20 + rng() % 20;
        Jbig2Bitmap whole, second;
        ASSERT_EQ(0, whole.Create(w, h));
        ASSERT_EQ(0, second.Create(secondWhole ? w : w / 2, secondWhole ? h : h / 2));
        RandomPicture(&whole, &rng, 3);
        RandomPicture(&second, &rng, 3);
        FileWriter file;
        file.Segment(48, PageInfoData(w, h, defaultPixel));
        file.Segment(38, GenericRegion(whole.image(), 0, 0, op));
        const uint32_t x = secondWhole ? 0 : w / 3, y = secondWhole ? 0 : h / 4;
        file.Segment(38, GenericRegion(second.image(), x, y, (op + 2) % 5));
        ExpectSamePage(file.Finish(), secondWhole ? "two whole-page regions" : "generic regions",
                       defaultPixel, op);
      }
}

}  // namespace
