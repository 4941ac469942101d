#include "jbig2/symbols_analyzer.h"

#include <algorithm>
#include <cstring>

#include "jbig2/jbig2_image.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Work-map bytes.
constexpr uint8_t kBackground = 0;
constexpr uint8_t kForeground = 1;  // not yet reached
constexpr uint8_t kReached = 2;     // neighbours not yet visited
constexpr uint8_t kCollected = 3;   // belongs to the component being collected

// The cut-outs of all components together may take this many times the work map's
// bytes. Text keeps far below it (its boxes barely overlap); nested or interleaved
// components whose boxes each span most of the page would otherwise cost memory and time
// growing with the square of the page.
constexpr uint64_t kBoxBudgetPerMapByte = 4;

// Each byte's eight pixels as eight map bytes (0 or 1), the leftmost first.
struct SpreadTable {
  uint8_t bytes[256][8];
};
constexpr SpreadTable MakeSpreadTable() {
  SpreadTable t{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t k = 0; k < 8; ++k) t.bytes[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
  return t;
}
constexpr SpreadTable kSpread = MakeSpreadTable();

constexpr uint32_t kFirstTableSize = 1024;  // hash slots, a power of two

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
  mapWidth_ = mapHeight_ = 0;
  map_.reset();
  component_.Clear();
  entries_.Clear();
  bits_.Clear();
  table_.Clear();
  found_.Clear();
  order_.Clear();
  images_.Clear();
  instances_.Clear();
}

int32_t DJB2_SymbolsAnalyzer::Analyze(const DJBig2Image& page) {
  Clear();
  int32_t code = BuildMap(page);
  if (code == 0) code = Scan();
  if (code == 0) code = Finish();
  map_.reset();
  component_.Clear();
  table_.Clear();
  if (code != 0) Clear();
  return code;
}

int32_t DJB2_SymbolsAnalyzer::BuildMap(const DJBig2Image& page) {
  const uint64_t mapSize = (uint64_t{page.width} + 2) * (uint64_t{page.height} + 2);
  if (mapSize > UINT32_MAX) return kErrLimits;
  if (page.width == 0 || page.height == 0) return 0;  // nothing to find
  if (!page.data) return kErrNoMemory;
  foregroundIsZero_ = Jbig2CountBlackPixels(page) * 2 > uint64_t{page.width} * page.height;
  map_.reset(static_cast<uint8_t*>(MKallocI(mapSize, kMKDefaultPool)));
  if (!map_) return kErrNoMemory;
  mapWidth_ = page.width + 2;
  mapHeight_ = page.height + 2;
  boxBudget_ = mapSize * kBoxBudgetPerMapByte;
  uint8_t* map = map_.get();
  std::memset(map, kBackground, mapSize);
  const uint8_t flip = foregroundIsZero_ ? 0xFF : 0;
  const uint32_t whole = page.width / 8;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = page.data + size_t{y} * page.stride;
    uint8_t* out = map + size_t{y + 1} * mapWidth_ + 1;
    for (uint32_t i = 0; i < whole; ++i) {
      const uint8_t pixels = row[i] ^ flip;
      if (pixels) std::memcpy(out + 8 * i, kSpread.bytes[pixels], 8);  // the rest is 0 already
    }
    for (uint32_t x = whole * 8; x < page.width; ++x)
      out[x] = static_cast<uint8_t>(((row[x >> 3] ^ flip) >> (7 - (x & 7))) & 1);
  }
  return 0;
}

int32_t DJB2_SymbolsAnalyzer::Scan() {
  if (!map_) return 0;
  const uint8_t* map = map_.get();
  const size_t size = size_t{mapWidth_} * mapHeight_;
  size_t pos = 0;
  while (const void* hit = std::memchr(map + pos, kForeground, size - pos)) {
    pos = static_cast<size_t>(static_cast<const uint8_t*>(hit) - map);
    Box box;
    int32_t code = Grow(static_cast<uint32_t>(pos), &box);
    if (code == 0) code = CutOut(box);
    if (code != 0) return code;
    ++pos;
  }
  return 0;
}

// Collects the 8-connected component from `start` as runs of pixels in a row, with a
// queue (a page can be one huge component, so no recursion). A run found is marked
// kReached; once the rows above and below it have been searched it becomes kCollected.
int32_t DJB2_SymbolsAnalyzer::Grow(uint32_t start, Box* box) {
  uint8_t* map = map_.get();
  const uint32_t w = mapWidth_;
  component_.Truncate(0);
  const uint32_t y = start / w;
  if (!AddRun(y, start % w, box)) return kErrNoMemory;
  *box = {component_[0].x0, y, component_[0].x1, y};
  for (size_t i = 0; i < component_.size(); ++i) {
    const Run run = component_[i];
    // 8-connected: the runs above and below that touch [x0 - 1, x1 + 1]. The blank
    // border keeps every search inside the map.
    for (const uint32_t row : {run.y - 1, run.y + 1}) {
      const uint8_t* line = map + size_t{row} * w;
      for (uint32_t x = run.x0 - 1; x <= run.x1 + 1; ++x)
        if (line[x] == kForeground) {
          if (!AddRun(row, x, box)) return kErrNoMemory;
          x = component_[component_.size() - 1].x1 + 1;
        }
    }
    std::memset(map + size_t{run.y} * w + run.x0, kCollected, run.x1 - run.x0 + 1);
  }
  return 0;
}

// The run of foreground pixels through (x, y), marked kReached, taken into the component.
bool DJB2_SymbolsAnalyzer::AddRun(uint32_t y, uint32_t x, Box* box) {
  uint8_t* line = map_.get() + size_t{y} * mapWidth_;
  uint32_t x0 = x, x1 = x;
  while (line[x0 - 1] == kForeground) --x0;
  while (line[x1 + 1] == kForeground) ++x1;
  std::memset(line + x0, kReached, x1 - x0 + 1);
  if (!component_.empty()) {
    box->x0 = std::min(box->x0, x0);
    box->x1 = std::max(box->x1, x1);
    box->y1 = std::max(box->y1, y);  // the scan met the top row first
  }
  return component_.Push({y, x0, x1});
}

// The component's bitmap: only its own pixels, whatever else lies inside its box.
int32_t DJB2_SymbolsAnalyzer::CutOut(const Box& box) {
  Entry entry;
  entry.width = box.x1 - box.x0 + 1;
  entry.height = box.y1 - box.y0 + 1;
  entry.stride = Jbig2Stride(entry.width);
  const uint64_t bytes = uint64_t{entry.stride} * entry.height;
  if (bytes > boxBudget_) return kErrLimits;
  boxBudget_ -= bytes;
  entry.offset = bits_.size();
  if (!bits_.AppendZeros(bytes)) return kErrNoMemory;
  uint8_t* bits = bits_.data() + entry.offset;
  uint8_t* map = map_.get();
  uint64_t count = 0;
  for (const Run run : component_) {
    uint8_t* row = bits + size_t{run.y - box.y0} * entry.stride;
    for (uint32_t x = run.x0 - box.x0; x <= run.x1 - box.x0; ++x)
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
    count += run.x1 - run.x0 + 1;
    std::memset(map + size_t{run.y} * mapWidth_ + run.x0, kBackground, run.x1 - run.x0 + 1);
  }
  entry.blackCount = static_cast<uint32_t>(count);
  entry.hash = HashBits(bits, bytes, entry.width, entry.height);
  uint32_t symbol = 0;
  const int32_t code = FindOrAdd(entry, &symbol);
  if (code != 0) return code;
  Instance instance;
  instance.x = box.x0 - 1;  // page coordinates: the map has a border
  instance.y = box.y0 - 1;
  instance.symbol = symbol;
  return found_.Push(instance) ? 0 : kErrNoMemory;
}

bool DJB2_SymbolsAnalyzer::SameBits(const Entry& a, const Entry& b) const {
  return a.hash == b.hash && a.width == b.width && a.height == b.height &&
         a.blackCount == b.blackCount &&
         std::memcmp(bits_.data() + a.offset, bits_.data() + b.offset,
                     size_t{a.stride} * a.height) == 0;
}

// An equal symbol already in the table takes the candidate's place (its bits are dropped);
// otherwise the candidate becomes a new symbol.
int32_t DJB2_SymbolsAnalyzer::FindOrAdd(const Entry& candidate, uint32_t* symbol) {
  if (table_.empty() && !table_.AppendZeros(kFirstTableSize)) return kErrNoMemory;
  const size_t mask = table_.size() - 1;
  size_t slot = candidate.hash & mask;
  for (; table_[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t index = table_[slot] - 1;
    if (SameBits(entries_[index], candidate)) {
      bits_.Truncate(candidate.offset);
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
  if (!order_.ReserveExact(count) || !rank.AppendZeros(count) || !images_.ReserveExact(count))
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
  }
  for (Instance& instance : found_) instance.symbol = rank[instance.symbol];
  instances_ = std::move(found_);
  return 0;
}

}  // namespace pdfcodecs
