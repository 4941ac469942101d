// Generic and refinement regions against references: the public test files whose pages hold
// only such regions decode to their reference pages, and files written from the test coder
// decode in jbig2dec to the bitmaps that were coded.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <jbig2.h>
}
// jbig2.h defines `inline` away for old C compilers.
#undef inline

#include "jbig2_files.h"
#include "jbig2_test_bitmaps.h"

using namespace pdfcodecs;
using namespace pdfcodecs::test;

namespace {

// The macro must expand to a string literal. The trailing slash lets file names from the manifest
// be appended directly.
const std::string kDir = std::string(PDFC_TESTDATA_DIR) + "/jbig2/";

// A file that cannot be opened gives empty Bytes rather than an error, so callers have to notice
// the missing content themselves; ReadPbm does so through its magic check.
Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A P4 PBM as a bitmap (1 = black).
bool ReadPbm(const std::string& path, Jbig2Bitmap* out) {
  const Bytes b = ReadFile(path);
  // Only the first 64 bytes are parsed as text, so the magic, any comment lines and both
  // dimensions must fit in them.
  std::string head(b.begin(), b.begin() + std::min<size_t>(b.size(), 64));
  std::istringstream in(head);
  std::string magic;
  uint32_t w = 0, h = 0;
  in >> magic;
  while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> w >> h;
  if (magic != "P4" || !in) return false;
  // Exactly one whitespace byte separates the height from the pixels. For "P4\n10 3\n" the stream
  // stands at 7 after the height, so pixels start at 8, and a row of 10 pixels takes 2 bytes.
  const size_t start = static_cast<size_t>(in.tellg()) + 1, rowBytes = (w + 7) / 8;
  if (b.size() < start + rowBytes * h || out->Create(w, h) != 0) return false;
  // PBM rows are packed without padding beyond the last byte, whereas the bitmap has its own row
  // spacing, hence a copy per row.
  for (uint32_t y = 0; y < h; ++y) std::memcpy(out->Row(y), &b[start + y * rowBytes], rowBytes);
  return true;
}

// Empty fields between two separators are kept, so manifest columns keep their indexes; an empty
// field after the last separator is dropped.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, c)) out.push_back(part);
  return out;
}

// Every segment of the MANIFEST entry is page information, a generic or refinement region
// or an end segment.
bool OnlyRegions(const std::string& segments) {
  for (const std::string& s : Split(segments, ' ')) {
    // The kind is the text before the parenthesis. A word without one is taken whole, because
    // substr accepts npos as a length.
    const std::string kind = s.substr(0, s.find('('));
    static const std::set<std::string> kKinds = {"PI", "GR", "iGR", "RR", "iRR", "EOP", "EOF"};
    if (!kKinds.count(kind) || s.find("striped") != std::string::npos) return false;
  }
  return true;
}

TEST(Jbig2RegionFiles, DecodeToTheirReferencePages) {
  std::ifstream manifest(kDir + "MANIFEST.tsv");
  if (!manifest) GTEST_SKIP() << "no " << kDir << "MANIFEST.tsv";
  std::string line;
  // The first line holds no test file and is dropped.
  std::getline(manifest, line);
  int decoded = 0;
  while (std::getline(manifest, line)) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 11 || f[1] != "file" || f[8] != "sequential" || !OnlyRegions(f[9])) continue;
    Jbig2Bitmap reference;
    ASSERT_TRUE(ReadPbm(kDir + f[6], &reference)) << f[6];
    RegionFileWalker walker;
    const std::string r = walker.Decode(ReadFile(kDir + f[0]));
    // Such a file is neither a failure nor counted in `decoded`.
    if (r == "unknown or long data length") continue;  // the segment code's business
    ASSERT_EQ("", r) << f[0];
    EXPECT_TRUE(SamePixels(reference.image(), walker.page())) << f[0] << " " << f[9];
    ++decoded;
  }
  // Without this floor, a filter that matched nothing would let the test pass.
  EXPECT_GE(decoded, 20);
}

// jbig2dec's page of a file.
bool PeerDecode(const Bytes& file, Jbig2Bitmap* out) {
  Jbig2Ctx* ctx = jbig2_ctx_new(
      nullptr, static_cast<Jbig2Options>(0), nullptr,
      [](void*, const char*, Jbig2Severity, uint32_t) {}, nullptr);
  if (!ctx) return false;
  bool ok = jbig2_data_in(ctx, file.data(), file.size()) >= 0;
  // Ends the page even if the stream has no end of page segment; otherwise jbig2_page_out could
  // have nothing to return.
  jbig2_complete_page(ctx);
  Jbig2Image* page = ok ? jbig2_page_out(ctx) : nullptr;
  ok = page && out->Create(page->width, page->height) == 0;
  if (ok)
    for (uint32_t y = 0; y < page->height; ++y)
      std::memcpy(out->Row(y), page->data + size_t{y} * page->stride, (page->width + 7) / 8);
  // The pixels have been copied by now. The page goes back to its context before that context is
  // freed, also when Create failed.
  if (page) jbig2_release_page(ctx, page);
  jbig2_ctx_free(ctx);
  return ok;
}

Bytes GenericSegmentData(const GenericRegionParams& p, const DJBig2Image& im, const Bytes& coded) {
  Bytes d = FileWriter::RegionInfo(im.width, im.height, 0, 0, kJbig2ComposeOr);
  // MMR is bit 0, the template bits 1 and 2, TPGDON bit 3: template 3 with TPGDON gives 6 | 8 =
  // 14.
  d.push_back(static_cast<uint8_t>(p.MMR | p.GBTEMPLATE << 1 | p.TPGDON << 3));
  // MMR data has no AT bytes; template 0 has four x, y pairs and the other templates one.
  if (!p.MMR) d.insert(d.end(), p.GBAT, p.GBAT + (p.GBTEMPLATE == 0 ? 8 : 2));
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

TEST(Jbig2RegionPeer, GenericRegionsDecodeAlikeInJbig2dec) {
  std::mt19937 rng(77);
  // Short rows are filled with zeros, so copying 8 bytes is valid for each template.
  const int8_t nominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
  // Trials 0 to 31 run through every mix of template, TPGDON and nominal or random AT pixels
  // twice; the last four are MMR. Trial 13, for example, has template 1, TPGDON and a random AT
  // pixel.
  for (int trial = 0; trial < 36; ++trial) {
    GenericRegionParams p;
    p.MMR = trial >= 32;
    p.GBTEMPLATE = p.MMR ? 0 : static_cast<uint8_t>(trial % 4);
    p.TPGDON = !p.MMR && (trial / 4) % 2;
    std::memcpy(p.GBAT, nominal[p.GBTEMPLATE], 8);
    if ((trial / 8) % 2)
      for (int i = 0; i < (p.GBTEMPLATE ? 1 : 4); ++i) {
        p.GBAT[2 * i + 1] = static_cast<int8_t>(-static_cast<int>(rng() % 3));
        p.GBAT[2 * i] = static_cast<int8_t>(static_cast<int>(rng() % 17) - 8);
        // On the current row only pixels to the left are already decoded, so an offset of 0 or
        // more is moved to -2.
        if (p.GBAT[2 * i + 1] == 0 && p.GBAT[2 * i] >= 0) p.GBAT[2 * i] = -2;
      }
    Jbig2Bitmap src;
    ASSERT_EQ(0, src.Create(1 + rng() % 300, 1 + rng() % 120));
    RandomPicture(&src, &rng, 1 + rng() % 6);
    const Bytes coded = p.MMR ? EncodeMmr(src.image()) : EncodeGeneric(p, src.image());
    FileWriter file;
    file.PageInfo(src.image().width, src.image().height);
    file.Segment(38, GenericSegmentData(p, src.image(), coded));
    Jbig2Bitmap peer;
    ASSERT_TRUE(PeerDecode(file.Finish(), &peer)) << trial;
    EXPECT_TRUE(SamePixels(src.image(), peer.image())) << trial;
    Jbig2Bitmap ours;
    ASSERT_EQ(0, ours.Create(src.image().width, src.image().height));
    // This decodes the bare coded data, without the file around it, so the parameters come
    // straight from `p`.
    ASSERT_EQ(0, DecodeGenericRegion(p, coded.data(), coded.size(), &ours.image()));
    EXPECT_TRUE(SamePixels(peer.image(), ours.image())) << trial;
  }
}

TEST(Jbig2RegionPeer, PageRefinementsDecodeAlikeInJbig2dec) {
  // A generic region puts the reference on the page; a refinement region without referred
  // segments refines the part of the page under it. jbig2dec 0.19 is compared on whole-page
  // refinements only, and not for template 1 with TPGRON: there it gives other pages than
  // the public reference files (bitmap-refine-page-subrect, bitmap-refine-template1-tpgron),
  // which this decoder matches (Jbig2RegionFiles).
  std::mt19937 rng(78);
  for (int trial = 0; trial < 24; ++trial) {
    const uint32_t pw = 40 + rng() % 200, ph = 20 + rng() % 80;
    Jbig2Bitmap page, target;
    ASSERT_EQ(0, page.Create(pw, ph));
    RandomPicture(&page, &rng, 2);
    uint32_t x = rng() % (pw / 2), y = rng() % (ph / 2);
    // The rectangle stays within the page: with pw = 100 and x = 30, w is 1 to 70.
    uint32_t w = 1 + rng() % (pw - x), h = 1 + rng() % (ph - y);
    const bool whole = trial >= 8;
    if (whole) x = 0, y = 0, w = pw, h = ph;
    ASSERT_EQ(0, target.Create(w, h));
    RefinementRegionParams p;
    p.GRTEMPLATE = static_cast<uint8_t>(trial % 2);
    p.TPGRON = (trial / 2) % 2;
    for (int8_t& a : p.GRAT) a = -1;
    if ((trial / 4) % 2) {
      p.GRAT[0] = static_cast<int8_t>(-static_cast<int>(rng() % 5));
      // The first AT pixel lies in the bitmap being decoded, so x = 0 needs the row above. The
      // second pair points into the finished reference and may go either way.
      p.GRAT[1] = static_cast<int8_t>(p.GRAT[0] == 0 ? -1 : -static_cast<int>(rng() % 2));
      p.GRAT[2] = static_cast<int8_t>(static_cast<int>(rng() % 7) - 3);
      p.GRAT[3] = static_cast<int8_t>(static_cast<int>(rng() % 7) - 3);
    }
    Jbig2Bitmap cut;
    ASSERT_EQ(0, cut.Create(w, h));
    // Negative offsets bring page pixel (x, y) to (0, 0) of the cut. The cast comes before the
    // minus because negating an unsigned value would wrap.
    Jbig2Compose(&cut.image(), page.image(), -int64_t{x}, -int64_t{y}, kJbig2ComposeReplace);
    p.GRREFERENCE = &cut.image();
    // The target is the reference with about one pixel in 13 flipped.
    for (uint32_t yy = 0; yy < h; ++yy)
      for (uint32_t xx = 0; xx < w; ++xx)
        SetPixel(&target.image(), xx, yy, Pixel(cut.image(), xx, yy) ^ (rng() % 13 == 0));
    std::vector<uint8_t> contexts;
    const Bytes coded = EncodeRefinement(p, target.image(), &contexts);
    GenericRegionParams g;
    const int8_t nominal0[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    std::memcpy(g.GBAT, nominal0, 8);
    FileWriter file;
    file.PageInfo(pw, ph);
    file.Segment(38, GenericSegmentData(g, page.image(), EncodeGeneric(g, page.image())));
    Bytes rr = FileWriter::RegionInfo(w, h, x, y, kJbig2ComposeReplace);
    rr.push_back(static_cast<uint8_t>(p.GRTEMPLATE | p.TPGRON << 1));
    // Only template 0 has AT bytes, so random GRAT values are not written for template 1.
    if (p.GRTEMPLATE == 0) rr.insert(rr.end(), p.GRAT, p.GRAT + 4);
    rr.insert(rr.end(), coded.begin(), coded.end());
    file.Segment(42, rr);
    const Bytes bytes = file.Finish();
    // `page` now becomes the expected result. This must follow the encoding of the generic region
    // above, which needs the page as it was before refinement.
    Jbig2Compose(&page.image(), target.image(), x, y, kJbig2ComposeReplace);
    if (whole && !(p.GRTEMPLATE == 1 && p.TPGRON)) {
      Jbig2Bitmap peer;
      ASSERT_TRUE(PeerDecode(bytes, &peer)) << trial;
      EXPECT_TRUE(SamePixels(page.image(), peer.image())) << trial;
    }
    // All 24 trials are checked here, while jbig2dec judges only 12 of them.
    RegionFileWalker walker;
    ASSERT_EQ("", walker.Decode(bytes));
    EXPECT_TRUE(SamePixels(page.image(), walker.page())) << trial;
  }
}

}  // namespace
