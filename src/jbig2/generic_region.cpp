#include "jbig2/generic_region.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "frame/owned.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Where the neighbours of a template sit in its context, as windows on the two rows above
// (the window's rightmost pixel is x + lead, its bits are the n pixels read left to right,
// placed at bit `shift`) and the n0 pixels left of x on the row itself. Row-2 windows of
// n2 = 0 are absent.
struct Layout {
  uint32_t lead2, n2, shift2;
  uint32_t lead1, n1, shift1;
  uint32_t n0;
};

// Every neighbour, the AT pixels at their nominal places included.
constexpr Layout kNominalLayout[4] = {
    {2, 5, 11, 3, 7, 4, 4},
    {2, 4, 9, 3, 6, 3, 3},
    {1, 3, 7, 2, 5, 2, 2},
    {0, 0, 0, 2, 6, 4, 4},
};
// The neighbours without the AT pixels, which take the bits of kAtBit.
constexpr Layout kFixedLayout[4] = {
    {1, 3, 12, 2, 5, 5, 4},
    {2, 4, 9, 2, 5, 4, 3},
    {1, 3, 7, 1, 4, 3, 2},
    {0, 0, 0, 1, 5, 5, 4},
};
// The neighbours without the first AT pixel (which takes bit kAtBit[T][0], next to the
// window on the row above), the other AT pixels at their nominal places.
constexpr Layout kFirstAtLayout[4] = {
    {2, 5, 11, 2, 6, 5, 4},
    {2, 4, 9, 2, 5, 4, 3},
    {1, 3, 7, 1, 4, 3, 2},
    {0, 0, 0, 1, 5, 5, 4},
};
constexpr uint32_t kAtCount[4] = {4, 1, 1, 1};
constexpr uint32_t kAtBit[4][4] = {{4, 10, 11, 15}, {3}, {2}, {4}};
constexpr int16_t kNominalAt[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
// The context of the typical-prediction bit: the pattern of a row like the one above.
constexpr uint32_t kSltpContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

constexpr uint32_t Mask(uint32_t n) {
  return (1u << n) - 1;
}

// A row above the one decoded, its bytes 0 past its end; an absent row has none.
struct RowAbove {
  RowAbove(const uint8_t* r, uint32_t n) : row(r), bytes(r ? n : 0) {}
  uint32_t Byte(uint32_t i) const { return i < bytes ? row[i] : 0; }
  const uint8_t* row;
  uint32_t bytes;
};

// The pixels of SKIP for row y, clipped to SKIP's own size.
class SkipRow {
 public:
  SkipRow(const GenericRegionParams& p, uint32_t y) {
    if (!p.USESKIP || !p.SKIP || !p.SKIP->data || y >= p.SKIP->height) return;
    row_ = p.SKIP->data + size_t{y} * p.SKIP->stride;
    bytes_ = (p.SKIP->width + 7) / 8;
    last_ = p.SKIP->width % 8 ? static_cast<uint8_t>(0xFF << (8 - p.SKIP->width % 8)) : 0xFF;
  }
  uint32_t Byte(uint32_t k) const {
    if (!row_ || k >= bytes_) return 0;
    return k + 1 == bytes_ ? row_[k] & last_ : row_[k];
  }

 private:
  const uint8_t* row_ = nullptr;
  uint32_t bytes_ = 0;
  uint8_t last_ = 0xFF;
};

// Where the AT pixels come from: kAtNominal, all at their nominal places in the row
// windows; kAtFirstInRegister, the first one read from a row register (see AtRegister),
// the others nominal; kAtBitmap, all read from the bitmap.
enum AtSource { kAtNominal, kAtFirstInRegister, kAtBitmap };

constexpr const Layout& LayoutFor(int t, AtSource at) {
  return at == kAtNominal           ? kNominalLayout[t]
         : at == kAtFirstInRegister ? kFirstAtLayout[t]
                                    : kFixedLayout[t];
}

// The AT pixels of one row: the rows they read (null where nothing decoded is there), and
// for kAtFirstInRegister the register of the first (0 the row itself, 1 or 2 the rows above)
// and the bit that holds it for pixel 0 of a byte.
struct AtRows {
  const uint8_t* row[4] = {};
  int64_t dx[4] = {};
  uint32_t reg = 0, bit = 0;
};

// Whether the first AT pixel lies in reach of the row registers: on the row itself within
// the 31 pixels before, or on the two rows above within a byte either way.
bool AtRegister(const GenericRegionParams& p, AtRows* at) {
  const int32_t dx = p.GBAT[0], dy = p.GBAT[1];
  if (dy == 0 && dx < 0 && dx >= -31) {
    at->reg = 0;
    at->bit = static_cast<uint32_t>(-dx - 1);
    return true;
  }
  if ((dy == -1 || dy == -2) && dx >= -8 && dx <= 8) {
    at->reg = static_cast<uint32_t>(-dy);
    at->bit = static_cast<uint32_t>(15 - dx);
    return true;
  }
  return false;
}

AtRows AtRowsFor(const GenericRegionParams& p, uint32_t count, const DJBig2Image& im, uint32_t y) {
  AtRows at;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t dx = p.GBAT[2 * i], dy = p.GBAT[2 * i + 1];
    at.dx[i] = dx;
    const bool decoded = dy < 0 ? int64_t{y} + dy >= 0 : dy == 0 && dx < 0;
    if (decoded) at.row[i] = im.data + (int64_t{y} + dy) * int64_t{im.stride};
  }
  return at;
}

inline uint32_t PixelAt(const uint8_t* row, int64_t x, uint32_t width) {
  if (!row || x < 0 || x >= width) return 0;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The registers of one row being decoded. The two rows above are read through registers
// that hold the byte before, at and after the current one, so each window is one shift and
// mask; r0 holds the row's own past pixels, the newest in bit 0.
struct RowRegisters {
  uint32_t r0 = 0, r1 = 0, r2 = 0;
  uint64_t both = 0;  // r1 and r2 interleaved, where kInterleavedRows (see WideSlot)
};

// Whether the row above changes colour seldom (under once in kCalmRun pixels). Pixels are
// then well predicted, and where the first AT pixel sits in a register, branching on each
// decoded pixel lets the next context go ahead on the predicted one instead of waiting for
// the context byte's load; on busy rows the mispredictions cost more than the wait. (With
// nominal AT pixels pairs of contexts are loaded ahead instead.)
constexpr uint32_t kCalmRun = 8;

// Set bits of each byte value (the builtin is a library call without a popcount target).
constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> t{};
  for (size_t v = 1; v < 256; ++v) t[v] = static_cast<uint8_t>(t[v / 2] + (v & 1));
  return t;
}
constexpr std::array<uint8_t, 256> kBitCounts = MakeBitCounts();

bool CalmRow(const uint8_t* up, uint32_t bytes) {
  if (!up) return true;
  uint32_t changes = 0, prev = 0;
  for (uint32_t k = 0; k < bytes; ++k) {
    const uint32_t b = up[k];
    changes += kBitCounts[(b ^ (b >> 1 | prev << 7)) & 0xFF];
    prev = b & 1;
  }
  return changes * kCalmRun < bytes * 8;
}

// Each bit of a byte moved to twice its place.
constexpr std::array<uint16_t, 256> MakeSpread() {
  std::array<uint16_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t i = 0; i < 8; ++i) t[v] |= static_cast<uint16_t>((v >> i & 1) << 2 * i);
  return t;
}
constexpr std::array<uint16_t, 256> kSpread = MakeSpread();

// Where a context sits in the wide table of template t (the decoder's own, so its order is
// free). Templates with four pixels of the row itself swap context bits 1 and 3, so that the
// pixel two back (bit 1) moves the context by its decision times 32 as bytes: the load of a
// pair waits on that decision alone, with no shift before it. Template 0 also interleaves the
// pixels of the two rows above (bits 4-10 and 11-15), x + 3 lowest, so that one shift and mask
// of the two rows interleaved (RowRegisters::both) gives them for any pixel. Its window there
// spans x - 3 two rows above, which is no neighbour: bit 15 of the place stays 0, and the
// table has twice the contexts.
constexpr uint32_t WideSlot(uint32_t t, uint32_t ctx) {
  if (kNominalLayout[t].n0 != 4) return ctx;
  const uint32_t own = (ctx & 5) | (ctx >> 2 & 2) | (ctx << 2 & 8);
  if (t != 0) return own | (ctx & ~0xFu);
  return own | uint32_t{kSpread[ctx >> 4 & 0x7F]} << 4 | uint32_t{kSpread[ctx >> 11 & 0x1F]} << 5;
}
constexpr size_t WideContextCount(uint32_t t) {
  return GenericContextCount(static_cast<uint8_t>(t)) << (t == 0 ? 1 : 0);
}
template <int T, typename Cx>
constexpr uint32_t Slot(uint32_t ctx) {
  return sizeof(Cx) == 4 ? WideSlot(T, ctx) : ctx;
}
template <int T, typename Cx>
constexpr bool kInterleavedRows = T == 0 && sizeof(Cx) == 4;

// Pixel i back (`s` its decision times the context's bits, 8 or 32) as the byte offset it
// adds to a context's address in the table.
template <int T, typename Cx>
constexpr uint32_t kPastLog = sizeof(Cx) == 1 ? 3 : 5;
template <int T, typename Cx>
constexpr uint32_t PastOffsetLog(uint32_t back) {
  return static_cast<uint32_t>(__builtin_ctz(Slot<T, Cx>(1u << (back - 1)) * sizeof(Cx)));
}
template <int T, typename Cx, uint32_t kBack>
PDFC_MQ_INLINE uint32_t PastOffset(uint32_t s) {
  constexpr uint32_t kLog = kPastLog<T, Cx>, kOffsetLog = PastOffsetLog<T, Cx>(kBack);
  return kOffsetLog >= kLog ? s << (kOffsetLog - kLog) : s >> (kLog - kOffsetLog);
}

// The past pixels of a row as paired decoding holds them: the newest times the bits of a
// context, and the offset that those from two back on add to a context's address. The
// offsets of successive pixels back halve or double (see Slot), so a new pixel enters the
// offset by one shift, mask and add.
template <int T, typename Cx>
struct PastPixels {
  static constexpr uint32_t kLog = kPastLog<T, Cx>;
  static constexpr uint32_t kN0 = kNominalLayout[T].n0;
  static constexpr bool kHalving = kN0 > 2 && PastOffsetLog<T, Cx>(3) < PastOffsetLog<T, Cx>(2);
  // The places of pixels 3..n0 back: where those 2..n0-1 back move.
  static constexpr uint32_t kFarMask = [] {
    uint32_t m = 0;
    for (uint32_t i = 3; i <= kN0; ++i) m |= 1u << PastOffsetLog<T, Cx>(i);
    return m;
  }();
  static constexpr bool kSteps = [] {
    for (uint32_t i = 3; i <= kN0; ++i)
      if (PastOffsetLog<T, Cx>(i) + (kHalving ? 1 : 0) !=
          PastOffsetLog<T, Cx>(i - 1) + (kHalving ? 0 : 1))
        return false;
    return true;
  }();
  static_assert(kSteps, "the offsets of past pixels step by a factor of two");
  void From(uint32_t r0) {
    newest = (r0 & 1) << kLog;
    far = 0;
    for (uint32_t i = 2; i <= kN0; ++i) far += (r0 >> (i - 1) & 1) << PastOffsetLog<T, Cx>(i);
  }
  // The pixel decided before `s` moves two back.
  PDFC_MQ_INLINE void Push(uint32_t s) {
    const uint32_t moved = kHalving ? far >> 1 : far << 1;
    far = (moved & kFarMask) + PastOffset<T, Cx, 2>(newest);
    newest = s;
  }
  uint32_t newest = 0, far = 0;
};

// Pixels 0..n-1 of byte k, those set in `skipped` not coded (0). Called with n = 8 and no
// skipped pixels for whole bytes, where the loop unrolls into fixed shifts. kBranch: the
// new pixel enters the row register through a branch (see CalmRow).
template <int T, AtSource kAt, bool kSkip, bool kBranch, typename Cx>
PDFC_MQ_INLINE void DecodeByte(uint32_t n, uint32_t skipped, uint32_t k, const AtRows& at,
                               uint32_t width, Cx* cx, Jbig2MqDecoder* mq, RowRegisters* g,
                               uint8_t* row) {
  constexpr Layout L = LayoutFor(T, kAt);
#pragma GCC unroll 8
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t bit = 0;
    if (!kSkip || !(skipped & (0x80u >> j))) {
      uint32_t ctx = (g->r0 & Mask(L.n0)) | ((g->r1 >> (15 - j - L.lead1)) & Mask(L.n1))
                                                << L.shift1;
      if (L.n2) ctx |= ((g->r2 >> (15 - j - L.lead2)) & Mask(L.n2)) << L.shift2;
      if (kAt == kAtFirstInRegister) {
        const uint32_t r = at.reg == 0   ? g->r0
                           : at.reg == 1 ? g->r1 >> (at.bit - j)
                                         : g->r2 >> (at.bit - j);
        ctx |= (at.reg == 0 ? r >> at.bit & 1 : r & 1) << kAtBit[T][0];
      }
      if (kAt == kAtBitmap) {
        const int64_t x = int64_t{8} * k + j;
        for (uint32_t i = 0; i < kAtCount[T]; ++i)
          ctx |= PixelAt(at.row[i], x + at.dx[i], width) << kAtBit[T][i];
      }
      bit = mq->Decode(&cx[Slot<T, Cx>(ctx)]);
    }
    if (!kBranch) {
      g->r0 = (g->r0 << 1) | bit;
    } else if (bit) {
      __asm__ volatile("");  // keeps the branch from becoming arithmetic
      g->r0 = (g->r0 << 1) | 1;
    } else {
      g->r0 <<= 1;
    }
    if (kAt == kAtBitmap) row[k] = static_cast<uint8_t>((g->r0 & Mask(j + 1)) << (7 - j));
  }
}

// Byte k and the bytes around it are white on both rows above, and so are the pixels left of
// byte k: the pixels of byte k all decode in context 0 while they come out white. Skips the
// whole bytes from k on that do so without renormalising, as long as the rows above stay
// white: their count (0 where context 0 predicts black or cannot take a byte).
template <typename Row, typename Cx>
uint32_t SkipWhiteBytes(const Row& up1, const Row& up2, uint32_t k, uint32_t whole, Cx white,
                        Jbig2MqDecoder* mq) {
  if (Jbig2MqDecoder::Mps(white)) return 0;
  const uint32_t room = mq->MpsRoom(white) / 8;
  const uint32_t end = whole - k < room ? whole : k + room;
  uint32_t i = k + 1;
  while (i < end && !(up1.Byte(i + 1) | up2.Byte(i + 1))) ++i;
  if (i > end) i = end;
  mq->TakeMps(white, 8 * (i - k));
  return i - k;
}

// The 8 pixels of byte k (nominal AT pixels), each decision's context taken from a pair loaded
// before the previous pixel is known: the two contexts differ only in that pixel (bit 0), so
// the wait between decisions is a shift instead of a load. The pixels further back enter the
// pair's address as offsets, the one two back last, without a shift (see Slot). Without
// kWhole only the first n pixels, as in a row's last byte.
template <int T, bool kWhole, typename Cx>
PDFC_MQ_INLINE void DecodeBytePaired(uint32_t n, Cx* cx, Jbig2MqDecoder* mq, RowRegisters* g,
                                     PastPixels<T, Cx>* past) {
  constexpr Layout L = kNominalLayout[T];
  constexpr uint32_t kBits = 8 * sizeof(Cx), kLog = PastPixels<T, Cx>::kLog;
  using Pair = std::conditional_t<kBits == 8, uint16_t, uint64_t>;
  uint32_t out = 0;  // the byte's pixels times the context's bits, the newest lowest
#pragma GCC unroll 8
  for (uint32_t j = 0; j < 8; ++j) {
    if (!kWhole && j == n) break;
    uint32_t rows;
    if (kInterleavedRows<T, Cx>) {
      // r1's x + 3 (bit 12 - j) sits at bit 25 - 2j
      rows = static_cast<uint32_t>(g->both >> (21 - 2 * j)) & 0x17FF0;
    } else {
      rows = ((g->r1 >> (15 - j - L.lead1)) & Mask(L.n1)) << L.shift1;
      if (L.n2) rows |= ((g->r2 >> (15 - j - L.lead2)) & Mask(L.n2)) << L.shift2;
      rows = Slot<T, Cx>(rows);
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(cx + rows) + past->far;
    Cx* const near = reinterpret_cast<Cx*>(at);
    Pair pair;
    std::memcpy(&pair, near, sizeof pair);
    if (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
      pair = static_cast<Pair>(pair >> kBits | pair << kBits);
    const uint32_t shift = past->newest;
    const uint32_t s = mq->DecodeHeld(static_cast<Cx>(pair >> shift), near + (shift >> kLog));
    past->Push(s);
    out = out * 2 + s;
  }
  g->r0 = (g->r0 << (kWhole ? 8 : n)) | out >> kLog;
}

template <int T, AtSource kAt, typename Cx>
PDFC_MQ_INLINE void DecodeWholeByte(bool calm, uint32_t k, const AtRows& at, uint32_t width, Cx* cx,
                                    Jbig2MqDecoder* mq, RowRegisters* g, PastPixels<T, Cx>* past,
                                    uint8_t* row) {
  if constexpr (kAt == kAtNominal) {
    return DecodeBytePaired<T, true>(8, cx, mq, g, past);
  } else if (calm) {
    DecodeByte<T, kAt, false, true>(8, 0, k, at, width, cx, mq, g, row);
  } else {
    DecodeByte<T, kAt, false, false>(8, 0, k, at, width, cx, mq, g, row);
  }
}

// Rows of the region. kAtBitmap fetches the AT pixels from the bitmap instead of the row
// registers, and keeps the current row's byte written so they can be read there. The
// decoder works on a local copy: stores to context bytes may alias any member of the
// caller's, so only a copy stays in registers.
template <int T, AtSource kAt, typename Cx>
int32_t DecodeRows(const GenericRegionParams& p, Cx* cx, Jbig2MqDecoder* shared, DJBig2Image* im) {
  constexpr Layout L = LayoutFor(T, kAt);
  constexpr bool kBitmapAt = kAt == kAtBitmap;
  AtRows at;
  if (kAt == kAtFirstInRegister) AtRegister(p, &at);
  const bool useUp2 = L.n2 || (kAt == kAtFirstInRegister && at.reg == 2);
  // The pixels of the row itself that a white run needs white before it.
  const uint32_t back = kAt == kAtFirstInRegister && at.reg == 0 ? at.bit + 1 : 0;
  const uint32_t own = Mask(back > L.n0 ? back : L.n0);
  Jbig2MqDecoder mq = *shared;
  const uint32_t width = im->width, stride = im->stride;
  const uint32_t bytes = (width + 7) / 8, whole = width / 8;
  const bool runs = !p.USESKIP;
  uint32_t ltp = 0;
  for (uint32_t y = 0; y < im->height; ++y) {
    uint8_t* row = im->data + size_t{y} * stride;
    if (p.TPGDON) {
      ltp ^= mq.Decode(&cx[Slot<T, Cx>(kSltpContext[T])]);
      if (ltp) {
        if (y)
          std::memcpy(row, row - stride, bytes);
        else
          std::memset(row, 0, bytes);
        continue;
      }
    }
    const uint8_t* up1 = y >= 1 ? row - stride : nullptr;
    const uint8_t* up2 = useUp2 && y >= 2 ? row - 2 * size_t{stride} : nullptr;
    const SkipRow skip(p, y);
    if (kBitmapAt) at = AtRowsFor(p, kAtCount[T], *im, y);
    const bool calm = kAt == kAtFirstInRegister && CalmRow(up1, bytes);
    RowRegisters g;
    PastPixels<T, Cx> past;
    const RowAbove above1(up1, bytes), above2(up2, bytes);
    g.r1 = above1.Byte(0);
    g.r2 = above2.Byte(0);
    if (kInterleavedRows<T, Cx>) g.both = kSpread[g.r1] << 1 | kSpread[g.r2];
    for (uint32_t k = 0; k < bytes; ++k) {
      // Bits 23-16: byte k - 1, 15-8: byte k, 7-0: byte k + 1.
      g.r1 = (g.r1 << 8) | above1.Byte(k + 1);
      if (useUp2) g.r2 = (g.r2 << 8) | above2.Byte(k + 1);
      if (kInterleavedRows<T, Cx>)
        g.both = g.both << 16 | kSpread[g.r1 & 0xFF] << 1 | kSpread[g.r2 & 0xFF];
      if (!kBitmapAt && runs && k < whole && !(g.r0 & own) && !((g.r1 | g.r2) & 0xFFFFFF)) {
        const uint32_t run = SkipWhiteBytes(above1, above2, k, whole, cx[0], &mq);
        if (run) {
          std::memset(row + k, 0, run);
          k += run - 1;
          g.r0 = run >= 4 ? 0 : g.r0 << (8 * run);
          g.r1 = g.r2 = 0;  // the bytes around the next one are white
          g.both = 0;
          past.From(g.r0);
          continue;
        }
      }
      const uint32_t skipped = skip.Byte(k);
      const uint32_t n = width - 8 * k < 8 ? width - 8 * k : 8;
      if (!kBitmapAt && n == 8 && !skipped) {
        DecodeWholeByte<T, kAt>(calm, k, at, width, cx, &mq, &g, &past, row);
      } else if (kAt == kAtNominal && sizeof(Cx) == 1 && !skipped) {
        // The row's last pixels; narrow bitmaps (on context bytes) have many of them.
        DecodeBytePaired<T, false>(n, cx, &mq, &g, &past);
      } else {
        if (n == 8 && !skipped)
          DecodeByte<T, kAt, false, false>(8, 0, k, at, width, cx, &mq, &g, row);
        else
          DecodeByte<T, kAt, true, false>(n, skipped, k, at, width, cx, &mq, &g, row);
        past.From(g.r0);
      }
      row[k] = static_cast<uint8_t>((g.r0 & Mask(n)) << (8 - n));
    }
  }
  *shared = mq;
  return 0;
}

// Regions of at most this many bytes a row (symbols, mostly) hold each row above in a word.
constexpr uint32_t kNarrowBytes = 7;

// A row above held in a word, byte k at bits 63 - 8k to 56 - 8k, the bytes after it 0: the
// registers of byte k are one shift and mask of it (for byte 0 the shift leaves byte -1 0).
struct WordRow {
  uint32_t Byte(uint32_t i) const { return i < kNarrowBytes ? (word >> (56 - 8 * i)) & 0xFF : 0; }
  uint32_t Around(uint32_t k) const {
    return static_cast<uint32_t>(word >> (48 - 8 * k)) & 0xFFFFFF;
  }
  uint64_t word = 0;
};

// Rows of a narrow region (nominal AT pixels, no skipped pixels) on context bytes: as
// DecodeRows, but the rows above come from the words of the rows just decoded, without a
// read of the bitmap or a check of its row ends.
template <int T, typename Cx>
int32_t DecodeNarrowRows(const GenericRegionParams& p, Cx* cx, Jbig2MqDecoder* shared,
                         DJBig2Image* im) {
  constexpr Layout L = kNominalLayout[T];
  constexpr uint32_t kOwn = Mask(L.n0);
  Jbig2MqDecoder mq = *shared;
  const uint32_t width = im->width, stride = im->stride;
  const uint32_t bytes = (width + 7) / 8, whole = width / 8;
  WordRow up1, up2;
  uint32_t ltp = 0;
  for (uint32_t y = 0; y < im->height; ++y) {
    uint8_t* row = im->data + size_t{y} * stride;
    if (p.TPGDON) {
      ltp ^= mq.Decode(&cx[kSltpContext[T]]);
      if (ltp) {
        if (y)
          std::memcpy(row, row - stride, bytes);
        else
          std::memset(row, 0, bytes);
        up2 = up1;
        continue;
      }
    }
    RowRegisters g;
    PastPixels<T, Cx> past;
    WordRow cur;
    for (uint32_t k = 0; k < bytes; ++k) {
      g.r1 = up1.Around(k);
      if (L.n2) g.r2 = up2.Around(k);
      if (k < whole && !(g.r0 & kOwn) && !(g.r1 | g.r2)) {
        const uint32_t run = SkipWhiteBytes(up1, up2, k, whole, cx[0], &mq);
        if (run) {
          std::memset(row + k, 0, run);
          k += run - 1;
          g.r0 = run >= 4 ? 0 : g.r0 << (8 * run);
          past.From(g.r0);
          continue;
        }
      }
      const uint32_t n = width - 8 * k < 8 ? width - 8 * k : 8;
      if (n == 8)
        DecodeBytePaired<T, true>(8, cx, &mq, &g, &past);
      else
        DecodeBytePaired<T, false>(n, cx, &mq, &g, &past);
      row[k] = static_cast<uint8_t>((g.r0 & Mask(n)) << (8 - n));
      cur.word |= uint64_t{row[k]} << (56 - 8 * k);
    }
    up2 = up1;
    up1 = cur;
  }
  *shared = mq;
  return 0;
}

// f(std::integral_constant<int, t>) for the template t of the region.
template <typename F>
int32_t ForTemplate(uint32_t t, F f) {
  switch (t) {
    case 0:
      return f(std::integral_constant<int, 0>{});
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    default:
      return f(std::integral_constant<int, 3>{});
  }
}

template <AtSource kAt, typename Cx>
int32_t DecodeArith(const GenericRegionParams& p, Cx* cx, Jbig2MqDecoder* mq, DJBig2Image* im) {
  if constexpr (kAt == kAtNominal && sizeof(Cx) == 1) {
    if (!p.USESKIP && (im->width + 7) / 8 <= kNarrowBytes)
      return ForTemplate(p.GBTEMPLATE,
                         [&](auto t) { return DecodeNarrowRows<t()>(p, cx, mq, im); });
  }
  return ForTemplate(p.GBTEMPLATE, [&](auto t) { return DecodeRows<t(), kAt>(p, cx, mq, im); });
}

// Regions of at least this many pixels per context decode on wide contexts (Jbig2MqHeld):
// widening and narrowing the contexts costs less than the load each decision saves.
constexpr uint64_t kWidePixelsPerContext = 8;

int32_t DecodeWide(const GenericRegionParams& p, uint8_t* cx, Jbig2MqDecoder* mq, DJBig2Image* im) {
  const uint32_t t = p.GBTEMPLATE;
  const size_t count = GenericContextCount(p.GBTEMPLATE);
  MKBlock block(WideContextCount(t) * sizeof(uint32_t));
  if (!block) return DecodeArith<kAtNominal>(p, cx, mq, im);
  uint32_t* wide = reinterpret_cast<uint32_t*>(block.get());
  for (uint32_t i = 0; i < count; ++i) wide[WideSlot(t, i)] = Jbig2MqHeld(cx[i]);
  const int32_t r = DecodeArith<kAtNominal>(p, wide, mq, im);
  for (uint32_t i = 0; i < count; ++i) cx[i] = Jbig2MqHeldByte(wide[WideSlot(t, i)]);
  return r;
}

bool HasNominalAt(const GenericRegionParams& p) {
  const uint32_t t = p.GBTEMPLATE;
  return std::equal(p.GBAT, p.GBAT + 2 * kAtCount[t], kNominalAt[t]);
}

// The AT pixels but the first at their nominal places, and the first in a register's reach
// (as a pattern dictionary's at -HDPW on the row itself).
bool HasFirstAtInRegister(const GenericRegionParams& p) {
  const uint32_t t = p.GBTEMPLATE;
  AtRows at;
  return std::equal(p.GBAT + 2, p.GBAT + 2 * kAtCount[t], kNominalAt[t] + 2) && AtRegister(p, &at);
}

// 1 when there is nothing to decode, 0 when decoding can go on, -1 for bad arguments.
int32_t CheckArith(const GenericRegionParams& p, const uint8_t* cx, const Jbig2MqDecoder* mq,
                   const DJBig2Image* im) {
  if (!im || GenericContextCount(p.GBTEMPLATE) == 0) return -1;
  if (im->width == 0 || im->height == 0) return 1;
  return im->data && cx && mq ? 0 : -1;
}

}  // namespace

int32_t DecodeGenericArith(const GenericRegionParams& p, uint8_t* contexts, Jbig2MqDecoder* mq,
                           DJBig2Image* bitmap) {
  const int32_t r = CheckArith(p, contexts, mq, bitmap);
  if (r) return r < 0 ? -1 : 0;
  if (!HasNominalAt(p)) {
    if (HasFirstAtInRegister(p)) return DecodeArith<kAtFirstInRegister>(p, contexts, mq, bitmap);
    return DecodeArith<kAtBitmap>(p, contexts, mq, bitmap);
  }
  const uint64_t pixels = uint64_t{bitmap->width} * bitmap->height;
  if (pixels >= kWidePixelsPerContext * GenericContextCount(p.GBTEMPLATE))
    return DecodeWide(p, contexts, mq, bitmap);
  return DecodeArith<kAtNominal>(p, contexts, mq, bitmap);
}

int32_t DecodeGenericArithAnyAt(const GenericRegionParams& p, uint8_t* contexts, Jbig2MqDecoder* mq,
                                DJBig2Image* bitmap) {
  const int32_t r = CheckArith(p, contexts, mq, bitmap);
  if (r) return r < 0 ? -1 : 0;
  return DecodeArith<kAtBitmap>(p, contexts, mq, bitmap);
}

int32_t DecodeGenericMmr(const uint8_t* data, size_t length, DJBig2Image* bitmap,
                         size_t* consumed) {
  if (consumed) *consumed = 0;
  if (!bitmap) return -1;
  if (bitmap->width == 0 || bitmap->height == 0) return 0;
  if (!bitmap->data) return -1;
  std::memset(bitmap->data, 0, size_t{bitmap->stride} * bitmap->height);
  const uint32_t size = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  DSCCITTCodec codec;
  codec.SetFlags(DSCCITTCodec::kRowMode | DSCCITTCodec::kNoEolSearch | DSCCITTCodec::kKNotZero |
                     DSCCITTCodec::kBlackIs1 | (consumed ? DSCCITTCodec::kEndOfBlock : 0),
                 0xFFFFFFFF);
  if (Failed(codec.SetSize(bitmap->width, bitmap->height))) return -1;
  codec.SetSrcBuffer(const_cast<uint8_t*>(data), data ? size : 0);
  if (Failed(codec.PreDecode())) return -1;
  uint32_t r = DSCCITTCodec::kRowDone;
  for (uint32_t y = 0; y < bitmap->height && r == DSCCITTCodec::kRowDone; ++y) {
    codec.SetDstBuffer(bitmap->data + size_t{y} * bitmap->stride, bitmap->stride);
    r = codec.Decode();
  }
  if (codec.OutOfMemory()) return -1;
  if (consumed) {
    // Nothing more is written: the end code is only looked for.
    if (r == DSCCITTCodec::kRowDone) {
      codec.SetDstBuffer(nullptr, 0);
      codec.FinishBlock(1);
    }
    const size_t used = (size_t{codec.GetDecPosReaded()} + 7) / 8;
    *consumed = used < size ? used : size;
  }
  return 0;
}

int32_t DecodeGenericRegion(const GenericRegionParams& p, const uint8_t* data, size_t length,
                            DJBig2Image* bitmap) {
  if (p.MMR) return DecodeGenericMmr(data, length, bitmap);
  const size_t count = GenericContextCount(p.GBTEMPLATE);
  if (!bitmap || count == 0) return -1;
  if (bitmap->width == 0 || bitmap->height == 0) return 0;
  MKBlock contexts(count);
  if (!contexts) return -1;
  std::memset(contexts.get(), 0, count);
  Jbig2MqDecoder mq;
  mq.Init(data, length);
  return DecodeGenericArith(p, contexts.get(), &mq, bitmap);
}

}  // namespace pdfcodecs
