/*
 * Checks that DJB2_SymbolsAnalyzer splits a page into connected components and lets equal ones
 * share a symbol. Pages come from text pictures through Draw or from pixel loops, Analyze runs on
 * them, and Picture, Symbols and Instances turn the results into plain vectors, so their order is
 * compared too. Where black is the foreground, ORing the symbols back at their places gives a
 * second check. The last tests cover pages refused for their size and failed allocations.
 */
#include "jbig2/symbols_analyzer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jbig2/jbig2_image.h"
#include "jbig2_test_bitmaps.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"

namespace pdfcodecs {
namespace {

using test::Pixel;
using test::SetPixel;

// A page drawn with '#' for black and anything else for white.
Jbig2Bitmap Draw(const std::vector<std::string>& rows) {
  Jbig2Bitmap page;
  // The ASSERT macros return void, so a helper that returns a bitmap has to use EXPECT. The first
  // string sets the width, so rows must not be empty and its strings need equal length.
  EXPECT_EQ(0,
            page.Create(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size())));
  // The loop writes black pixels only, so the white ones have to be there first.
  Jbig2ImageFill(&page.image(), 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') SetPixel(&page.image(), x, y, 1);
  return page;
}

std::vector<std::string> Picture(const DJBig2Image& image) {
  // '#' stands for a 1 bit even when the foreground is zero, so the holes of a mostly black page
  // appear as '.'.
  std::vector<std::string> rows(image.height, std::string(image.width, '.'));
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      if (Pixel(image, x, y)) rows[y][x] = '#';
  return rows;
}

struct Placed {
  uint32_t x, y, symbol;
  // Lets EXPECT_EQ compare whole vectors of instances.
  bool operator==(const Placed& o) const { return x == o.x && y == o.y && symbol == o.symbol; }
};

std::vector<Placed> Instances(const DJB2_SymbolsAnalyzer& a) {
  std::vector<Placed> out;
  for (size_t i = 0; i < a.InstanceCount(); ++i)
    out.push_back({a.Instances()[i].x, a.Instances()[i].y, a.Instances()[i].symbol});
  return out;
}

std::vector<std::vector<std::string>> Symbols(const DJB2_SymbolsAnalyzer& a) {
  std::vector<std::vector<std::string>> out;
  for (size_t i = 0; i < a.SymbolCount(); ++i) out.push_back(Picture(a.Symbols()[i]));
  return out;
}

// Every instance's symbol, ORed onto a white page, gives the page back.
void ExpectRebuildsPage(const DJB2_SymbolsAnalyzer& a, const DJBig2Image& page) {
  Jbig2Bitmap rebuilt;
  ASSERT_EQ(0, rebuilt.Create(page.width, page.height));
  Jbig2ImageFill(&rebuilt.image(), 0);
  for (size_t i = 0; i < a.InstanceCount(); ++i) {
    const auto& in = a.Instances()[i];
    Jbig2Compose(&rebuilt.image(), a.Symbols()[in.symbol], in.x, in.y, kJbig2ComposeOr);
  }
  EXPECT_TRUE(test::SamePixels(rebuilt.image(), page));
}

using Rows = std::vector<std::string>;

struct AnalysisCase {
  const char* what;
  Rows page;
  bool foregroundIsZero;
  // In the expected order, because the symbol numbers in placed index this list.
  std::vector<Rows> symbols;
  std::vector<Placed> placed;
};

TEST(SymbolsAnalyzer, SymbolsAndInstancesOfSmallPages) {
  const AnalysisCase cases[] = {
      {"one symbol per distinct glyph, by height, then width",
       {
           "##..#.....###.##",
           "##..#.....#.#.##",
           "....#.....###...",
           "............#...",
           "##....###..##...",
           "##........#....#",
       },
       false,
       {{"#"},
        {"###"},
        {"##", "##"},
        {"#", "#", "#"},
        {"###", "#.#", "###", "..#", ".##", "#.."}},  // 8-connected down to (10, 5)
       {{0, 0, 2}, {4, 0, 3}, {10, 0, 4}, {14, 0, 2}, {0, 4, 2}, {6, 4, 1}, {15, 5, 0}}},
      {"equal height and width: by black count",
       {"###.#.#.###.........", "#.#.###.###.........", "###.#.#.###........."},
       false,
       {{"#.#", "###", "#.#"}, {"###", "#.#", "###"}, {"###", "###", "###"}},
       {{0, 0, 1}, {4, 0, 0}, {8, 0, 2}}},
      {"the first U holds a bar inside its box, the second nothing: one symbol",
       {"#...#..#...#", "#.#.#..#...#", "#.#.#..#...#", "#...#..#...#", "#####..#####"},
       false,
       {{"#", "#"}, {"#...#", "#...#", "#...#", "#...#", "#####"}},
       {{0, 0, 1}, {7, 0, 1}, {2, 1, 0}}},
      {"more than half black: the holes, with the page's own bit values",
       {"########", "#.##.###", "#.##..##", "########"},
       true,
       {{".", "."}, {".#", ".."}},
       {{1, 1, 0}, {4, 1, 1}}},
  };
  for (const AnalysisCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Jbig2Bitmap page = Draw(c.page);
    DJB2_SymbolsAnalyzer a;
    ASSERT_EQ(0, a.Analyze(page.image()));
    EXPECT_EQ(c.foregroundIsZero, a.foregroundIsZero());
    EXPECT_EQ(c.symbols, Symbols(a));
    EXPECT_EQ(c.placed, Instances(a));
    // Symbols of an inverted page cover just the boxes around its holes, so ORing them onto white
    // would lose the black outside those boxes.
    if (!c.foregroundIsZero) ExpectRebuildsPage(a, page.image());
  }
}

// The right arm starts at (5, 1) and meets the left one only at (3, 3), on the last row, so a
// top-down scan sees two separate pieces until then.
TEST(SymbolsAnalyzer, DiagonalChainIsOneComponent) {
  const Jbig2Bitmap page = Draw({
      "#.....",
      ".#...#",
      "..#.#.",
      "...#..",
  });
  DJB2_SymbolsAnalyzer a;
  ASSERT_EQ(0, a.Analyze(page.image()));
  ASSERT_EQ(1u, a.SymbolCount());
  ASSERT_EQ(1u, a.InstanceCount());
  EXPECT_EQ(Picture(page.image()), Picture(a.Symbols()[0]));
}

TEST(SymbolsAnalyzer, CheckerboardPageIsOneHugeComponent) {
  // Every black pixel touches its diagonal neighbours: one component over the whole page,
  // collected without recursion.
  Jbig2Bitmap page;
  // The loop writes both colours, so no fill is needed. Either colour, joined diagonally, spans
  // the whole page, and the symbol must therefore equal the page.
  ASSERT_EQ(0, page.Create(1500, 1200));
  for (uint32_t y = 0; y < 1200; ++y)
    for (uint32_t x = 0; x < 1500; ++x) SetPixel(&page.image(), x, y, (x + y) % 2 == 0);
  DJB2_SymbolsAnalyzer a;
  ASSERT_EQ(0, a.Analyze(page.image()));
  ASSERT_EQ(1u, a.SymbolCount());
  ASSERT_EQ(1u, a.InstanceCount());
  EXPECT_TRUE(test::SamePixels(page.image(), a.Symbols()[0]));
}

TEST(SymbolsAnalyzer, InvertedSymbolsKeepTheirPaddingBitsClear) {
  const Jbig2Bitmap page = Draw({"########", "#.##.###", "#.##..##", "########"});
  DJB2_SymbolsAnalyzer a;
  ASSERT_EQ(0, a.Analyze(page.image()));
  ASSERT_EQ(2u, a.SymbolCount());
  // The symbol is ".#" over "..", two pixels wide: its first row is 01 followed by six clear
  // padding bits, 0x40. Padding left set by an inversion would show up here and in the 0x00 of the
  // second row.
  EXPECT_EQ(0x40, a.Symbols()[1].data[0]);
  EXPECT_EQ(0x00, a.Symbols()[1].data[a.Symbols()[1].stride]);
}

TEST(SymbolsAnalyzer, BitsAfterARowsLastPixelAreNotPixels) {
  const std::vector<std::string> rows = {"..#..", ".....", "##..."};
  Jbig2Bitmap clean = Draw(rows);
  Jbig2Bitmap dirty = Draw(rows);
  for (uint32_t y = 0; y < 3; ++y) {
    dirty.Row(y)[0] |= 0x07;  // the three bits after pixel 4
    for (uint32_t i = 1; i < dirty.image().stride; ++i) dirty.Row(y)[i] = 0xFF;
  }
  DJB2_SymbolsAnalyzer a, b;
  ASSERT_EQ(0, a.Analyze(clean.image()));
  ASSERT_EQ(0, b.Analyze(dirty.image()));
  // Counting the padding in the first bytes alone would add 9 black bits to the 3 real ones, and
  // 12 of 15 would flip the foreground.
  EXPECT_FALSE(b.foregroundIsZero());  // 3 of 15 pixels, whatever the padding holds
  EXPECT_EQ(Symbols(a), Symbols(b));
  EXPECT_EQ(Instances(a), Instances(b));
  EXPECT_EQ(2u, b.InstanceCount());
}

TEST(SymbolsAnalyzer, EmptyAndTinyPages) {
  DJB2_SymbolsAnalyzer a;
  const Jbig2Bitmap white = Draw({"....", "...."});
  ASSERT_EQ(0, a.Analyze(white.image()));
  EXPECT_EQ(0u, a.SymbolCount());
  EXPECT_EQ(0u, a.InstanceCount());
  const Jbig2Bitmap dot = Draw({"#"});  // more than half black: its white is the foreground
  // Its only pixel is black, so a zero foreground has nothing to collect.
  ASSERT_EQ(0, a.Analyze(dot.image()));
  EXPECT_TRUE(a.foregroundIsZero());
  EXPECT_EQ(0u, a.InstanceCount());
  const Jbig2Bitmap blank = Draw({"."});
  ASSERT_EQ(0, a.Analyze(blank.image()));
  EXPECT_EQ(0u, a.InstanceCount());
}

TEST(SymbolsAnalyzer, MapBeyond32BitsIsRefusedBeforeAnyAllocation) {
  // Only the dimensions and stride are set: 70000 x 70000 is 4,900,000,000 pixels, above 2^32, and
  // the refusal must come before any pixel is needed.
  DJBig2Image huge;
  huge.width = 70000;
  huge.height = 70000;
  huge.stride = Jbig2Stride(70000);
  DJB2_SymbolsAnalyzer a;
  // Declared after the analyzer so that it covers just the Analyze call. Expecting kErrLimits, not
  // kErrNoMemory, shows that the size is checked first.
  pdfcodecs_test::ScopedAllocLimit none(0);
  EXPECT_EQ(kErrLimits, a.Analyze(huge));
}

TEST(SymbolsAnalyzer, NestedBoxesBeyondTheBudgetAreRefused) {
  // Concentric squares: every box spans most of the page, so the cut-outs would take
  // memory growing with the square of the page.
  const uint32_t size = 1000;
  Jbig2Bitmap page;
  ASSERT_EQ(0, page.Create(size, size));
  Jbig2ImageFill(&page.image(), 0);
  for (uint32_t r = 0; r < size / 2; r += 2)
    for (uint32_t i = r; i < size - r; ++i) {
      SetPixel(&page.image(), i, r, 1);
      SetPixel(&page.image(), i, size - 1 - r, 1);
      SetPixel(&page.image(), r, i, 1);
      SetPixel(&page.image(), size - 1 - r, i, 1);
    }
  DJB2_SymbolsAnalyzer a;
  EXPECT_EQ(kErrLimits, a.Analyze(page.image()));
  EXPECT_EQ(0u, a.SymbolCount());
  EXPECT_EQ(0u, a.InstanceCount());
}

TEST(SymbolsAnalyzer, AllocationFailuresAreReportedAndLeaveNothing) {
  // Enough distinct symbols to grow the hash table and every array.
  Jbig2Bitmap page;
  ASSERT_EQ(0, page.Create(900, 300));
  Jbig2ImageFill(&page.image(), 0);
  // Each 6 x 6 cell gets a 4 x 4 pattern from the low 16 bits of n times an odd constant. These
  // differ for all 7500 cells, and forcing bit 0 lets at most two cells share a pattern. The two
  // white columns and rows left over keep cells apart, and at most 16 black pixels in 36 keep
  // black the foreground, which ExpectRebuildsPage relies on.
  uint32_t n = 0;
  for (uint32_t y = 0; y + 6 <= 300; y += 6)
    for (uint32_t x = 0; x + 6 <= 900; x += 6, ++n)
      for (uint32_t b = 0; b < 16; ++b)
        if (((n * 2654435761u) >> b & 1) || b == 0)
          SetPixel(&page.image(), x + b % 4, y + b / 4, 1);
  const int64_t needed = pdfcodecs_test::SweepAllocations(0, kErrNoMemory, [&](auto limited) {
    DJB2_SymbolsAnalyzer a;
    // Only Analyze runs inside limited; the checks below allocate too and stay outside it. The
    // code is returned so that the sweep sees each outcome.
    const int32_t code = limited([&] { return a.Analyze(page.image()); });
    if (code != 0) {
      EXPECT_EQ(0u, a.SymbolCount());
      EXPECT_EQ(0u, a.InstanceCount());
    } else {
      ExpectRebuildsPage(a, page.image());
    }
    return code;
  });
  EXPECT_GT(needed, 3);
}

}  // namespace
}  // namespace pdfcodecs
