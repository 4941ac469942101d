// The connected-component analysis behind symbol coding: a page is cut into its
// 8-connected components, each distinct component bitmap becomes one symbol, and every
// component becomes an instance placing its symbol at the component's top-left corner.
#ifndef PDFC_JBIG2_SYMBOLS_ANALYZER_H
#define PDFC_JBIG2_SYMBOLS_ANALYZER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/owned.h"
#include "jbig2/jbig2_array.h"
#include "pdfcodecs/jbig2.h"

namespace pdfcodecs {

// The 1 bits of `page`, the bits after each row's last pixel not counted (0 for a page
// without pixels or without bits).
uint64_t Jbig2CountBlackPixels(const DJBig2Image& page);

class DJB2_SymbolsAnalyzer {
 public:
  struct Instance {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t symbol = 0;  // an index into Symbols()
  };

  DJB2_SymbolsAnalyzer() = default;
  DJB2_SymbolsAnalyzer(const DJB2_SymbolsAnalyzer&) = delete;
  DJB2_SymbolsAnalyzer& operator=(const DJB2_SymbolsAnalyzer&) = delete;

  // Analyses `page` (1 = black; the bits after a row's last pixel are ignored), replacing
  // what an earlier call found: 0, kErrNoMemory, or kErrLimits when the page with a pixel
  // of border all round passes 2^32 pixels or the components' boxes would take far more
  // memory than the page. The symbols' memory stays for the next call (the per-run work
  // goes back at the end of each); after a failure nothing is held.
  int32_t Analyze(const DJBig2Image& page);
  // The same for a caller that has counted the page's black pixels already
  // (Jbig2CountBlackPixels).
  int32_t Analyze(const DJBig2Image& page, uint64_t blackPixels);

  // Whether the foreground was the 0 bits (the page was more than half black).
  bool foregroundIsZero() const { return foregroundIsZero_; }
  // The distinct symbols ordered by height, then width, then black-pixel count; their bits
  // stay owned by the analyzer. A symbol of inverted polarity keeps the page's bit values.
  size_t SymbolCount() const { return images_.size(); }
  const DJBig2Image* Symbols() const { return images_.data(); }
  // The black pixels of each symbol (of its foreground pixels when inverted), in the same
  // order.
  const uint32_t* BlackCounts() const { return blackCounts_.data(); }
  // One instance per component, in the order the scan met them.
  size_t InstanceCount() const { return instances_.size(); }
  const Instance* Instances() const { return instances_.data(); }

 private:
  struct Entry {
    uint32_t width;
    uint32_t height;
    uint32_t blackCount;
    uint32_t stride;
    uint32_t hash;
    size_t offset;  // of the bits in bits_
  };
  struct Run {
    uint32_t x0, x1;  // pixels x0..x1 of the row (rowStart_ tells which)
  };
  struct Component {
    uint32_t x0, y0, x1, y1;  // the box, inclusive
    uint32_t stride;          // of its cut-out
    uint32_t blackCount;
    size_t offset;  // of its cut-out in bits_ while its batch is cut out
  };

  void Clear();
  void Reset();
  int32_t FindRuns(const DJBig2Image& page);
  int32_t JoinRows();
  int32_t Label();
  int32_t CutOutAll();
  void CutOut(uint32_t first, uint32_t end, uint32_t lastRow);
  int32_t AddSymbols(uint32_t first, uint32_t end);
  int32_t FindOrAdd(const Entry& candidate, uint32_t* symbol);
  bool SameBits(const Entry& a, const Entry& b) const;
  bool GrowTable();
  int32_t Finish();

  bool foregroundIsZero_ = false;
  uint32_t pageHeight_ = 0;
  uint64_t boxBudget_ = 0;  // box bytes the cut-outs may still take
  // The work: every row's runs of foreground pixels in scan order, the first run of each
  // row, a union-find forest over the runs (each run's parent is an earlier run of its
  // component), and the components in the order the scan meets their first pixel.
  Jbig2Array<Run> runs_;
  Jbig2Array<uint32_t> rowStart_;
  Jbig2Array<uint32_t> parent_;
  Jbig2Array<Component> components_;

  Jbig2Array<Entry> entries_;   // in the order they were found
  Jbig2Array<uint8_t> bits_;    // every symbol's rows, stride bytes each
  Jbig2Array<uint32_t> table_;  // hash slots: entry index + 1, 0 = empty
  Jbig2Array<Instance> found_;  // symbols numbered in finding order
  Jbig2Array<uint32_t> order_;  // the sort index: entry indices in symbol order

  Jbig2Array<DJBig2Image> images_;
  Jbig2Array<uint32_t> blackCounts_;
  Jbig2Array<Instance> instances_;
};

}  // namespace pdfcodecs

#endif
