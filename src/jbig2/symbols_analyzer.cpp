#include "jbig2/symbols_analyzer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "jbig2/jbig2_image.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// The cut-outs of all components together may take this many times the bytes of the page
// with a pixel of border all round. Text keeps far below it (its boxes barely overlap);
// nested or interleaved components whose boxes each span most of the page would otherwise
// cost memory and time growing with the square of the page.
constexpr uint64_t kBoxBudgetPerMapByte = 4;

constexpr uint32_t kFirstTableSize = 1024;  // hash slots, a power of two

// The cut-out boxes of one batch of components: small enough to stay in the cache, large
// enough that the rows a batch shares with the next are few.
constexpr size_t kBatchBytes = 64 * 1024;

// The flag of a run whose parent has become its component's number (no run number, below
// 2^32 / 2 for a page within 2^32 pixels, has it).
constexpr uint32_t kNumbered = 0x80000000u;

// The valid bits of a row's last byte.
inline uint8_t LastByteMask(uint32_t width) {
  return static_cast<uint8_t>(0xFF00u >> (((width - 1) & 7) + 1));
}

// The 1 bits of `v`, without the library call the compiler makes of a popcount on a
// processor it cannot assume has the instruction.
inline uint32_t OnesIn(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<uint32_t>((v * 0x0101010101010101ull) >> 56);
}

// Turns the pixels over; the bits after each row's last pixel stay 0.
void InvertPixels(DJBig2Image* image) {
  const uint32_t bytes = (image->width + 7) / 8;
  const uint8_t mask = LastByteMask(image->width);
  for (uint32_t y = 0; y < image->height; ++y) {
    uint8_t* row = image->data + size_t{y} * image->stride;
    for (uint32_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    row[bytes - 1] &= mask;
  }
}

uint32_t HashBits(const uint8_t* bits, size_t size, uint32_t width, uint32_t height) {
  uint64_t h = (uint64_t{width} << 32 | height) * 0x9E3779B97F4A7C15ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, bits + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ bits[i]) * 0x100000001B3ull;
  h ^= h >> 32;
  return static_cast<uint32_t>(h);
}

// Eight bytes of pixels from `p` (only `n` of them there), the leftmost in bit 63.
inline uint64_t LoadPixels(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  if (n >= 8) {
    std::memcpy(&v, p, 8);
  } else {
    for (uint32_t i = 0; i < n; ++i) v |= uint64_t{p[i]} << (8 * i);
  }
  return __builtin_bswap64(v);
}

// Sets bits x0..x1 of a row.
void SetBits(uint8_t* row, uint32_t x0, uint32_t x1) {
  const uint32_t b0 = x0 >> 3, b1 = x1 >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFFu >> (x0 & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF00u >> ((x1 & 7) + 1));
  if (b0 == b1) {
    row[b0] |= head & tail;
    return;
  }
  row[b0] |= head;
  if (b1 > b0 + 1) std::memset(row + b0 + 1, 0xFF, b1 - b0 - 1);
  row[b1] |= tail;
}

// The root of run `i`, halving the path on the way: parents always come earlier.
inline uint32_t Root(uint32_t* parent, uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

}  // namespace

uint64_t Jbig2CountBlackPixels(const DJBig2Image& page) {
  if (page.width == 0 || page.height == 0 || !page.data) return 0;
  const uint32_t bytes = (page.width + 7) / 8;
  const uint8_t mask = LastByteMask(page.width);
  uint64_t ones = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.data + size_t{y} * page.stride;
    uint32_t i = 0;
    for (; i + 8 < bytes; i += 8) {
      uint64_t word;
      std::memcpy(&word, row + i, 8);
      ones += OnesIn(word);
    }
    for (; i + 1 < bytes; ++i) ones += OnesIn(row[i]);
    ones += OnesIn(row[bytes - 1] & mask);
  }
  return ones;
}

void DJB2_SymbolsAnalyzer::Clear() {
  foregroundIsZero_ = false;
  pageHeight_ = 0;
  runs_.Clear();
  rowStart_.Clear();
  parent_.Clear();
  components_.Clear();
  entries_.Clear();
  bits_.Clear();
  table_.Clear();
  found_.Clear();
  order_.Clear();
  images_.Clear();
  blackCounts_.Clear();
  instances_.Clear();
}

// Forgets what was found, keeping the memory.
void DJB2_SymbolsAnalyzer::Reset() {
  foregroundIsZero_ = false;
  pageHeight_ = 0;
  runs_.Truncate(0);
  rowStart_.Truncate(0);
  parent_.Truncate(0);
  components_.Truncate(0);
  entries_.Truncate(0);
  bits_.Truncate(0);
  table_.Truncate(0);
  found_.Truncate(0);
  order_.Truncate(0);
  images_.Truncate(0);
  blackCounts_.Truncate(0);
  instances_.Truncate(0);
}

int32_t DJB2_SymbolsAnalyzer::Analyze(const DJBig2Image& page) {
  return Analyze(page, Jbig2CountBlackPixels(page));
}

int32_t DJB2_SymbolsAnalyzer::Analyze(const DJBig2Image& page, uint64_t blackPixels) {
  Reset();
  const uint64_t mapSize = (uint64_t{page.width} + 2) * (uint64_t{page.height} + 2);
  if (mapSize > UINT32_MAX) return kErrLimits;
  if (page.width == 0 || page.height == 0) return 0;  // nothing to find
  if (!page.data) return kErrNoMemory;
  foregroundIsZero_ = blackPixels * 2 > uint64_t{page.width} * page.height;
  boxBudget_ = mapSize * kBoxBudgetPerMapByte;
  int32_t code = FindRuns(page);
  if (code == 0) code = JoinRows();
  if (code == 0) code = Label();
  if (code == 0) code = CutOutAll();
  if (code == 0) code = Finish();
  // The work goes back at once: what codes the symbols next takes that memory as it is.
  runs_.Clear();
  rowStart_.Clear();
  parent_.Clear();
  components_.Clear();
  table_.Clear();
  if (code != 0) Clear();
  return code;
}

// Every row's runs of foreground pixels, left to right, 64 pixels at a time. The page is
// below 2^32 pixels, so run numbers fit in 32 bits.
int32_t DJB2_SymbolsAnalyzer::FindRuns(const DJBig2Image& page) {
  pageHeight_ = page.height;
  if (!rowStart_.ReserveExact(size_t{page.height} + 1)) return kErrNoMemory;
  const uint64_t flip = foregroundIsZero_ ? ~uint64_t{0} : 0;
  const uint32_t bytes = (page.width + 7) / 8;
  for (uint32_t y = 0; y < page.height; ++y) {
    rowStart_.Push(static_cast<uint32_t>(runs_.size()));
    const uint8_t* row = page.data + size_t{y} * page.stride;
    bool open = false;  // a run reaches the current word's first pixel
    uint32_t x0 = 0;
    for (uint32_t base = 0; base < page.width; base += 64) {
      uint64_t v = LoadPixels(row + base / 8, bytes - base / 8) ^ flip;
      if (page.width - base < 64) v &= ~(~uint64_t{0} >> (page.width - base));
      if (v == (open ? ~uint64_t{0} : 0)) continue;
      for (uint32_t pos = 0; pos < 64;) {
        const uint64_t rest = (open ? ~v : v) << pos;
        if (rest == 0) break;
        pos += static_cast<uint32_t>(__builtin_clzll(rest));
        if (!open) {
          x0 = base + pos;
        } else if (!runs_.Push({x0, base + pos - 1})) {
          return kErrNoMemory;
        }
        open = !open;
      }
    }
    if (open && !runs_.Push({x0, page.width - 1})) return kErrNoMemory;
  }
  rowStart_.Push(static_cast<uint32_t>(runs_.size()));
  return 0;
}

// Joins each run with the runs of the row above that touch it, diagonally too (8-connected),
// keeping the earlier run of two as the root.
int32_t DJB2_SymbolsAnalyzer::JoinRows() {
  const size_t count = runs_.size();
  if (!parent_.ReserveExact(count)) return kErrNoMemory;
  for (size_t i = 0; i < count; ++i) parent_.Push(static_cast<uint32_t>(i));
  uint32_t* parent = parent_.data();
  const Run* runs = runs_.data();
  for (uint32_t y = 1; y < pageHeight_; ++y) {
    uint32_t above = rowStart_[y - 1];
    const uint32_t aboveEnd = rowStart_[y];
    for (uint32_t j = rowStart_[y]; j < rowStart_[y + 1]; ++j) {
      while (above < aboveEnd && runs[above].x1 + 1 < runs[j].x0) ++above;
      // j's root, held while it meets the runs above: only these joins move it.
      uint32_t root = j;
      for (uint32_t k = above; k < aboveEnd && runs[k].x0 <= runs[j].x1 + 1; ++k) {
        const uint32_t a = Root(parent, k);
        if (a < root) {
          parent[root] = a;
          root = a;
        } else if (a > root) {
          parent[a] = root;
        }
      }
    }
  }
  return 0;
}

// Numbers the components in the order the scan meets their first pixel (the run that is
// their root) and takes their boxes.
int32_t DJB2_SymbolsAnalyzer::Label() {
  uint32_t* parent = parent_.data();
  const Run* runs = runs_.data();
  // Every parent comes earlier, so one pass in order points each run at its root; the
  // roots then take their component's number with a flag bit no run number reaches.
  for (uint32_t y = 0; y < pageHeight_; ++y) {
    for (uint32_t i = rowStart_[y]; i < rowStart_[y + 1]; ++i) {
      if (parent[i] == i) {
        if (!components_.Push({runs[i].x0, y, runs[i].x1, y, 0, 0, 0})) return kErrNoMemory;
        parent[i] = kNumbered | static_cast<uint32_t>(components_.size() - 1);
      } else {
        parent[i] = parent[parent[i]];  // already the component's number
      }
      Component& c = components_[parent[i] & ~kNumbered];
      c.x0 = std::min(c.x0, runs[i].x0);
      c.x1 = std::max(c.x1, runs[i].x1);
      c.y1 = y;
    }
  }
  return 0;
}

// Every component's bitmap, in batches of components (in scan order) whose boxes together
// take about kBatchBytes: each batch is cut out in one pass over the rows its components
// cover, and only its new symbols' bits stay, so the memory follows the distinct symbols.
int32_t DJB2_SymbolsAnalyzer::CutOutAll() {
  for (Component& c : components_) {
    c.stride = Jbig2Stride(c.x1 - c.x0 + 1);
    const uint64_t bytes = uint64_t{c.stride} * (c.y1 - c.y0 + 1);
    if (bytes > boxBudget_) return kErrLimits;
    boxBudget_ -= bytes;
  }
  for (uint32_t first = 0; first < components_.size();) {
    uint32_t end = first;
    size_t batch = 0;
    uint32_t lastRow = 0;
    while (end < components_.size() && (end == first || batch < kBatchBytes)) {
      Component& c = components_[end++];
      c.offset = bits_.size() + batch;
      batch += size_t{c.stride} * (c.y1 - c.y0 + 1);
      lastRow = std::max(lastRow, c.y1);
    }
    if (!bits_.AppendZeros(batch)) return kErrNoMemory;
    CutOut(first, end, lastRow);
    const int32_t code = AddSymbols(first, end);
    if (code != 0) return code;
    first = end;
  }
  return 0;
}

// The bitmaps of components first .. end - 1 (their rows end by lastRow): only their own
// pixels, whatever else lies inside their boxes.
void DJB2_SymbolsAnalyzer::CutOut(uint32_t first, uint32_t end, uint32_t lastRow) {
  uint8_t* bits = bits_.data();
  const uint32_t* parent = parent_.data();
  const Run* runs = runs_.data();
  for (uint32_t y = components_[first].y0; y <= lastRow; ++y) {
    for (uint32_t i = rowStart_[y]; i < rowStart_[y + 1]; ++i) {
      const uint32_t number = parent[i] & ~kNumbered;
      if (number < first || number >= end) continue;
      Component& c = components_[number];
      SetBits(bits + c.offset + size_t{y - c.y0} * c.stride, runs[i].x0 - c.x0, runs[i].x1 - c.x0);
      c.blackCount += runs[i].x1 - runs[i].x0 + 1;
    }
  }
}

// One instance per component of the batch; its bitmap becomes a new symbol unless an equal
// one came before. The new symbols' bits close up behind the ones kept before.
int32_t DJB2_SymbolsAnalyzer::AddSymbols(uint32_t first, uint32_t end) {
  size_t kept = components_[first].offset;
  for (uint32_t n = first; n < end; ++n) {
    const Component& box = components_[n];
    Entry entry;
    entry.width = box.x1 - box.x0 + 1;
    entry.height = box.y1 - box.y0 + 1;
    entry.stride = box.stride;
    entry.blackCount = box.blackCount;
    const size_t bytes = size_t{entry.stride} * entry.height;
    if (kept != box.offset) std::memmove(bits_.data() + kept, bits_.data() + box.offset, bytes);
    entry.offset = kept;
    entry.hash = HashBits(bits_.data() + kept, bytes, entry.width, entry.height);
    uint32_t symbol = 0;
    const size_t before = entries_.size();
    const int32_t code = FindOrAdd(entry, &symbol);
    if (code != 0) return code;
    if (entries_.size() != before) kept += bytes;
    Instance instance;
    instance.x = box.x0;
    instance.y = box.y0;
    instance.symbol = symbol;
    if (!found_.Push(instance)) return kErrNoMemory;
  }
  bits_.Truncate(kept);
  return 0;
}

bool DJB2_SymbolsAnalyzer::SameBits(const Entry& a, const Entry& b) const {
  return a.hash == b.hash && a.width == b.width && a.height == b.height &&
         a.blackCount == b.blackCount &&
         std::memcmp(bits_.data() + a.offset, bits_.data() + b.offset,
                     size_t{a.stride} * a.height) == 0;
}

// An equal symbol already in the table takes the candidate's place (its bits are not kept);
// otherwise the candidate becomes a new symbol.
int32_t DJB2_SymbolsAnalyzer::FindOrAdd(const Entry& candidate, uint32_t* symbol) {
  if (table_.empty() && !table_.AppendZeros(kFirstTableSize)) return kErrNoMemory;
  const size_t mask = table_.size() - 1;
  size_t slot = candidate.hash & mask;
  for (; table_[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t index = table_[slot] - 1;
    if (SameBits(entries_[index], candidate)) {
      *symbol = index;
      return 0;
    }
  }
  if (entries_.size() >= UINT32_MAX - 1 || !entries_.Push(candidate)) return kErrNoMemory;
  *symbol = static_cast<uint32_t>(entries_.size() - 1);
  table_[slot] = *symbol + 1;
  if (entries_.size() * 2 > table_.size() && !GrowTable()) return kErrNoMemory;
  return 0;
}

bool DJB2_SymbolsAnalyzer::GrowTable() {
  Jbig2Array<uint32_t> grown;
  if (table_.size() > SIZE_MAX / 2 || !grown.AppendZeros(table_.size() * 2)) return false;
  const size_t mask = grown.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t slot = entries_[i].hash & mask;
    while (grown[slot] != 0) slot = (slot + 1) & mask;
    grown[slot] = static_cast<uint32_t>(i + 1);
  }
  table_ = std::move(grown);
  return true;
}

// The symbols in their order (height, width, black count), the instances renumbered to
// it, and the symbols' own polarity restored when the foreground was the 0 bits.
int32_t DJB2_SymbolsAnalyzer::Finish() {
  const size_t count = entries_.size();
  Jbig2Array<uint32_t> rank;
  if (!order_.ReserveExact(count) || !rank.AppendZeros(count) || !images_.ReserveExact(count) ||
      !blackCounts_.ReserveExact(count))
    return kErrNoMemory;
  for (size_t i = 0; i < count; ++i) order_.Push(static_cast<uint32_t>(i));
  std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    if (x.height != y.height) return x.height < y.height;
    if (x.width != y.width) return x.width < y.width;
    if (x.blackCount != y.blackCount) return x.blackCount < y.blackCount;
    return a < b;
  });
  for (size_t i = 0; i < count; ++i) {
    const Entry& entry = entries_[order_[i]];
    rank[order_[i]] = static_cast<uint32_t>(i);
    DJBig2Image image;
    image.width = entry.width;
    image.height = entry.height;
    image.stride = entry.stride;
    image.data = bits_.data() + entry.offset;
    if (foregroundIsZero_) InvertPixels(&image);
    images_.Push(image);
    blackCounts_.Push(entry.blackCount);
  }
  for (Instance& instance : found_) instance.symbol = rank[instance.symbol];
  std::swap(instances_, found_);  // found_ keeps the memory for the next call
  return 0;
}

}  // namespace pdfcodecs
