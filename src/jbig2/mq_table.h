// The probability estimation table of the MQ coder (ITU-T T.88 Table E.1), shared by the
// decoder and the encoder. A context is one byte: bit 7 the more probable symbol, bits 0-6
// the row of this table. Moving a context to its next row is one XOR with a byte of the row.
#ifndef PDFC_JBIG2_MQ_TABLE_H
#define PDFC_JBIG2_MQ_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

struct Jbig2MqState {
  uint16_t qe;      // probability estimate of the less probable symbol
  uint8_t nmpsXor;  // row XOR NMPS(row)
  uint8_t nlpsXor;  // row XOR NLPS(row), with bit 7 set where SWITCH flips the MPS
};

constexpr size_t kJbig2MqStates = 47;
constexpr uint8_t kJbig2MqMpsBit = 0x80;
constexpr uint8_t kJbig2MqRowMask = 0x7F;

namespace mq_detail {

struct Row {
  uint16_t qe;
  uint8_t nmps;
  uint8_t nlps;
  uint8_t switchMps;
};

// Table E.1 as printed: Qe, NMPS, NLPS, SWITCH.
constexpr Row kRows[kJbig2MqStates] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

constexpr std::array<Jbig2MqState, kJbig2MqStates> MakeTable() {
  std::array<Jbig2MqState, kJbig2MqStates> t{};
  for (size_t i = 0; i < kJbig2MqStates; ++i) {
    const Row& r = kRows[i];
    t[i].qe = r.qe;
    t[i].nmpsXor = static_cast<uint8_t>(i ^ r.nmps);
    t[i].nlpsXor = static_cast<uint8_t>((i ^ r.nlps) | (r.switchMps ? kJbig2MqMpsBit : 0));
  }
  return t;
}

}  // namespace mq_detail

inline constexpr std::array<Jbig2MqState, kJbig2MqStates> kJbig2MqTable = mq_detail::MakeTable();

// A context widened for long regions: Qe in bits 16-31 beside the context byte in bits 0-7, so
// a decision loads one word instead of the byte and then its row.
constexpr uint32_t Jbig2MqWide(uint8_t cx) {
  return uint32_t{kJbig2MqTable[cx & kJbig2MqRowMask].qe} << 16 | cx;
}

namespace mq_detail {

// The wide context that follows each context byte after an MPS (kLps false) or an LPS.
template <bool kLps>
constexpr std::array<uint32_t, 256> MakeWideNext() {
  std::array<uint32_t, 256> t{};
  for (size_t cx = 0; cx < 256; ++cx) {
    if ((cx & kJbig2MqRowMask) >= kJbig2MqStates) continue;
    const Jbig2MqState& s = kJbig2MqTable[cx & kJbig2MqRowMask];
    t[cx] = Jbig2MqWide(static_cast<uint8_t>(cx ^ (kLps ? s.nlpsXor : s.nmpsXor)));
  }
  return t;
}

}  // namespace mq_detail

inline constexpr std::array<uint32_t, 256> kJbig2MqWideNmps = mq_detail::MakeWideNext<false>();
inline constexpr std::array<uint32_t, 256> kJbig2MqWideNlps = mq_detail::MakeWideNext<true>();

// The two kinds of context the coders take, as template arguments: the state byte, and
// the wide context with its Qe beside it.
struct Jbig2MqByteContext {
  using Type = uint8_t;
  static uint32_t Qe(uint8_t cx) { return kJbig2MqTable[cx & kJbig2MqRowMask].qe; }
  static uint32_t Mps(uint8_t cx) { return cx >> 7; }
  static void ToNmps(uint8_t* cx) { *cx ^= kJbig2MqTable[*cx & kJbig2MqRowMask].nmpsXor; }
  static void ToNlps(uint8_t* cx) { *cx ^= kJbig2MqTable[*cx & kJbig2MqRowMask].nlpsXor; }
};
struct Jbig2MqWideContext {
  using Type = uint32_t;
  static uint32_t Qe(uint32_t cx) { return cx >> 16; }
  static void ToNmps(uint32_t* cx) { *cx = kJbig2MqWideNmps[*cx & 0xFF]; }
  static void ToNlps(uint32_t* cx) { *cx = kJbig2MqWideNlps[*cx & 0xFF]; }
};

}  // namespace pdfcodecs

#endif
