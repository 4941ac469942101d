// The decoding side of DSCCITTCodec: one state machine for both forms, row decoders that
// take whole codes from a lookup table where the buffer holds them and walk the code tree
// bit by bit at its edges, so a code may be cut anywhere.
#include "base/byte_order.h"
#include "fax/bit_words.h"
#include "fax/ccitt_internals.h"
#include "fax/ccitt_tables.h"
#include "fax/changing_elements.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kGoOn = 0xFFFFFFFF;  // internal: keep running the state machine
constexpr uint32_t kEndEols1D = 5;      // RTC: the EOL before a row is not counted
constexpr uint32_t kEndEolsEofb = 2;    // EOFB
constexpr uint32_t kEolZeros = kEolBits - 1;
constexpr uint32_t kWhite = 1;
constexpr uint32_t kLookAhead = 4;  // bytes the lookup path reads at once
constexpr uint32_t kWordBits = 64;

// a1 of a vertical code inside the row.
inline uint32_t VerticalA1(int64_t target, uint32_t width) {
  return target < 0 ? 0 : target > width ? width : static_cast<uint32_t>(target);
}

// A row of `width` pixels holds at most this many runs unless vertical codes moved back.
inline uint32_t RunLimit(uint32_t width) {
  return width + 2;
}

inline const CCITTTree* RunTreeFor(uint32_t colour) {
  return colour == kWhite ? &kWhiteTree : &kBlackTree;
}

}  // namespace

int32_t DSCCITTCodec::PreDecode() {
  CCITTInternals::ResetState(*this);
  state = kDecEolSearch;
  oneDimensionalRow = (flags & kKNotZero) && !(flags & kKNotNegative) ? 0 : 1;
  noRowWritten = 1;
  colour = kWhite;
  if (CCITTInternals::ResetRunVectors(*this)) return kDone;
  state = kDecNoMemory;
  return kErrNoMemory;
}

uint32_t DSCCITTCodec::Decode() {
  return (flags & kKNotZero) ? DecodeFax3_2D() : DecodeFax3_1D();
}

uint32_t DSCCITTCodec::FinishBlock(int32_t align) {
  uint32_t r;
  do {
    r = Decode();
  } while (r == kRowDone);
  if (r == kEndOfData && align && source.bitPosition != 0) source.AlignBitsMax();
  return r;
}

uint32_t DSCCITTCodec::DecodeFax3_1D() {
  return CCITTInternals::RunDecoder(*this, false);
}

uint32_t DSCCITTCodec::DecodeFax3_2D() {
  return CCITTInternals::RunDecoder(*this, true);
}

// Every return of kSourceUsed means the whole buffer was used: count it, so coded-row
// alignment counts from the start of the coded stream.
uint32_t CCITTInternals::SourceUsedUp(Codec& c) {
  c.bytesConsumed += c.source.size;
  return Codec::kSourceUsed;
}

uint32_t CCITTInternals::RunDecoder(Codec& c, bool twoDimensional) {
  uint32_t r = c.RestoreCommand();
  if (r == Codec::kSourceUsed) return SourceUsedUp(c);
  if (r) return r;
  for (;;) {
    switch (static_cast<StateDecCCITT>(c.state)) {
      case kDecDecode:
        c.state = twoDimensional && !c.oneDimensionalRow ? c.Decode2DRow() : c.Decode1DRow();
        break;
      case kDecSourceUsed:
        c.state = kDecDecode;
        return SourceUsedUp(c);
      case kDecResume:
        if (twoDimensional) return Codec::kEndOfData;
        c.state = kDecDecode;
        break;
      case kDecEolMet:
        r = EolMet(c, twoDimensional);
        if (r == Codec::kSourceUsed) return SourceUsedUp(c);
        if (r != kGoOn) return r;
        break;
      case kDecRowComplete:
        c.flushIndex = 0;
        c.rowPosition = 0;
        c.state = kDecWriteRow;
        break;
      case kDecWriteRow:
        if (c.FlushRowRun() == Codec::kDestinationFull) return Codec::kDestinationFull;
        ++c.rowCounter;
        c.damage.damagedRows += c.rowDamaged;
        c.damage.invalidCodes += c.rowInvalidCodes;
        c.rowDamaged = 0;
        c.rowInvalidCodes = 0;
        c.state = kDecAlignOutput;
        break;
      // The row is padded before the source is aligned, so a source that ends with the
      // row never leaves output bits unwritten.
      case kDecAlignOutput:
        c.state = kDecAlignSource;
        if (c.flags & Codec::kRowMode) return Codec::kRowDone;
        if (c.AlignDecodedStreamDecoding() == Codec::kDestinationFull)
          return Codec::kDestinationFull;
        break;
      case kDecAlignSource:
        // Without EndOfBlock, Rows says where the image ends.
        if (!(c.flags & Codec::kEndOfBlock) && c.rows > 0 && c.rowCounter >= c.rows) {
          c.state = kDecRowsDone;
          return Codec::kEndOfData;
        }
        c.state = kDecEolSearch;
        if (c.AlignEncodedStreamDecoding() == Codec::kSourceUsed) return SourceUsedUp(c);
        break;
      case kDecEolSearch:
        // A row ended by an EOL already has the EOL of the next one.
        if (!(c.flags & Codec::kNoEolSearch) && c.eolCount == 0 &&
            EolSearch(c) == Codec::kSourceUsed)
          return SourceUsedUp(c);
        c.state = kDecTagBit;
        break;
      case kDecTagBit:
        if (twoDimensional && (c.flags & Codec::kKNotNegative) && c.eolCount == 0) {
          const uint32_t bit = c.source.ReadOneBit();
          if (bit == DSBitStream::kNoBit) return SourceUsedUp(c);
          c.oneDimensionalRow = bit;
        }
        c.state = kDecNewRow;
        break;
      case kDecNewRow:
        if (twoDimensional)
          c.StartRow2D();
        else
          NewRow1D(c);
        c.state = kDecDecode;
        break;
      case kDecEnd1D:
      case kDecNoMemory:
      case kDecRowsDone:
      default:  // and a state nobody set: decoding stays ended
        return Codec::kEndOfData;
    }
  }
}

uint32_t CCITTInternals::EolMet(Codec& c, bool twoDimensional) {
  const bool mixed = twoDimensional && (c.flags & Codec::kKNotNegative);
  if (mixed) {
    // The tag bit comes first, so a source that ends before it leaves the count as it is.
    const uint32_t bit = c.source.ReadOneBit();
    if (bit == DSBitStream::kNoBit) return Codec::kSourceUsed;
    c.oneDimensionalRow = bit;
  }
  ++c.eolCount;
  const uint32_t endCount = twoDimensional && !mixed ? kEndEolsEofb : kEndEols1D;
  if (c.eolCount >= endCount) {
    // Bits before the end code belong to no row.
    c.rowDamaged = 0;
    c.rowInvalidCodes = 0;
    c.state = kDecDecode;
    return Codec::kEndOfData;
  }
  if (c.eolCount == 1)
    c.state = c.rowPosition == 0 ? kDecNewRow : kDecRowComplete;
  else
    c.state = kDecDecode;
  return kGoOn;
}

uint32_t CCITTInternals::EolSearch(Codec& c) {
  while (c.zeroCount < kEolZeros) {
    const uint32_t bit = c.source.ReadOneBit();
    if (bit == DSBitStream::kNoBit) return Codec::kSourceUsed;
    c.zeroCount = bit ? 0 : c.zeroCount + 1;
  }
  c.source.SkipSpecBits(0, 0xFFFFFFFF);
  if (c.source.ReadOneBit() == DSBitStream::kNoBit) return Codec::kSourceUsed;
  c.zeroCount = 0;
  return 0;
}

void CCITTInternals::NewRow1D(Codec& c) {
  c.currentTable = &kWhiteTree;
  c.currentNode = 0;
  c.rowStep = kStepLookup;
  c.rowPosition = 0;
  c.runSoFar = 0;
  c.colour = kWhite;
  c.oneDimensionalRow = 1;
  c.horizontalRunsDue = 0;
  c.currentRuns->Clear();
  c.flushIndex = 0;
}

void DSCCITTCodec::StartRow2D() {
  rowPosition = 0;
  referencePosition = 0;
  runSoFar = 0;
  flushIndex = 0;
  referenceIndex = 0;
  horizontalRunsDue = 0;
  // An EOL between rows starts a row with nothing decoded: the reference row stays.
  if (currentRuns->Size() > 0) {
    DRunVector* t = currentRuns;
    currentRuns = referenceRuns;
    referenceRuns = t;
  }
  currentRuns->Clear();
  currentTable = oneDimensionalRow ? &kWhiteTree : &kModeTree;
  currentNode = 0;
  rowStep = kStepLookup;
  colour = kWhite;
}

uint32_t DSCCITTCodec::LookupCode() {
  const CCITTTree& tree = *currentTable;
  if (currentNode == 0 && static_cast<uint64_t>(source.bytePosition) + kLookAhead <= source.size) {
    const uint32_t window = LoadBE32(source.buffer + source.bytePosition) << source.bitPosition;
    const CCITTLookup hit = tree.lookup[window >> (32 - tree.lookupBits)];
    if (hit.length) {
      const uint32_t at = source.bitPosition + hit.length;
      source.bytePosition += at >> 3;
      source.bitPosition = at & 7;
      currentNode = hit.node;
      return 0;
    }
  }
  for (;;) {
    const CCITTNode& node = tree.nodes[currentNode];
    if (node.value != kNodeInner) return 0;
    if (node.zero == currentNode) source.SkipSpecBits(0, 0xFFFFFFFF);  // EOL fill
    const uint32_t bit = source.ReadOneBit();
    if (bit == DSBitStream::kNoBit) return kSourceUsed;
    const uint32_t child = bit ? node.one : node.zero;
    if (child == 0) return 0;  // invalid: the node stays inner
    currentNode = child;
  }
}

// Appends a run of the colour field and flips it. A zero-length run followed by another
// joins the one before it, which gives the same pixels and bounds the vector by the width.
inline bool CCITTInternals::AppendRun(Codec& c, uint32_t run) {
  DRunVector& runs = *c.currentRuns;
  c.colour ^= 1;
  if (runs.count >= 2 && runs.data[runs.count - 1] == 0) {
    --runs.count;
    runs.data[runs.count - 1] += run;
    return true;
  }
  return runs.Push(run);
}

// An EOL inside a row ends it: the rest becomes a run of the colour that comes next.
uint32_t CCITTInternals::EolInRow(Codec& c) {
  c.rowStep = kStepLookup;
  c.currentNode = 0;
  c.runSoFar = 0;
  c.horizontalRunsDue = 0;
  if (c.currentRuns->Size() == 0) {
    c.rowPosition = 0;
    return kDecEolMet;
  }
  if (c.rowPosition < c.width) RowRepaired(c);
  if (!AppendRun(c, c.width - c.rowPosition) || !AppendEnd(c)) return kDecNoMemory;
  c.rowPosition = c.width;
  return kDecEolMet;
}

// A run code (make-up or terminating) of the current colour. In horizontal mode the row
// completes only after the second run.
inline uint32_t CCITTInternals::RunCode(Codec& c, int32_t value, bool horizontal) {
  c.eolCount = 0;
  c.currentNode = 0;
  const uint32_t room = c.width - c.rowPosition;
  const uint64_t sum = static_cast<uint64_t>(c.runSoFar) + static_cast<uint32_t>(value);
  if (sum > room) RowRepaired(c);  // cut at the row's end
  c.runSoFar = sum > room ? room : static_cast<uint32_t>(sum);
  if (value >= static_cast<int32_t>(kFirstMakeUp)) {
    c.rowStep = kStepAfterMakeUp;
    return kGoOn;
  }
  const uint32_t run = c.runSoFar;
  c.runSoFar = 0;
  if (!AppendRun(c, run)) return kDecNoMemory;
  c.rowPosition += run;
  bool complete = c.rowPosition >= c.width;
  if (horizontal) {
    --c.horizontalRunsDue;
    complete = complete && c.horizontalRunsDue == 0;
    c.currentTable = c.horizontalRunsDue ? RunTreeFor(c.colour) : &kModeTree;
  } else {
    c.currentTable = RunTreeFor(c.colour);
  }
  c.rowStep = complete ? kStepEndRow : kStepLookup;
  return kGoOn;
}

uint32_t DSCCITTCodec::Decode1DRow() {
  return CCITTInternals::DecodeRow(*this, false);
}

uint32_t DSCCITTCodec::Decode2DRow() {
  return CCITTInternals::DecodeRow(*this, true);
}

// One step of RowStepCCITT at a time; a step that returns leaves the next one in rowStep.
uint32_t CCITTInternals::DecodeRow(Codec& c, bool twoDimensional) {
  for (;;) {
    switch (static_cast<RowStepCCITT>(c.rowStep)) {
      case kStepLookup:
      case kStepAfterMakeUp:
        if (c.currentNode == 0) {
          if (twoDimensional) {
            DecodeCodes2DFast(c);
          } else {
            const uint32_t r = DecodeCodesFast(c, false);
            if (r != kGoOn) return r;
          }
          if (c.rowStep == kStepEndRow) break;
        }
        if (c.LookupCode() == Codec::kSourceUsed) return kDecSourceUsed;
        if (c.currentTable->nodes[c.currentNode].value == kNodeInner)
          c.rowStep = kStepInvalidCode;
        else
          c.rowStep = !twoDimensional || c.horizontalRunsDue ? kStepRunCode : kStepModeCode;
        break;
      case kStepRunCode: {
        const int32_t value = c.currentTable->nodes[c.currentNode].value;
        if (value < 0) return EolInRow(c);
        const uint32_t r = RunCode(c, value, twoDimensional);
        if (r != kGoOn) return r;
        break;
      }
      case kStepEndRow:
        return CompleteRow(c);
      case kStepModeCode: {
        const uint32_t r = ModeCode(c, c.currentTable->nodes[c.currentNode].value);
        if (r != kGoOn) return r;
        break;
      }
      case kStepInvalidCode:
      default:  // and a step nobody set: resynchronise from a fresh lookup
        // The half-built run is dropped; the colour and the tree stay.
        ++c.rowInvalidCodes;
        RowRepaired(c);
        c.rowStep = kStepLookup;
        c.currentNode = 0;
        c.runSoFar = 0;
        break;
    }
  }
}

// Short codes while eight bytes lie ahead in the source: the bits ahead kept in a register,
// each code taken from a small table, then the same steps as the general path. Stops
// before anything else (a long code, an EOL, an invalid code), at the row's end and near
// the buffer's end, where the general path goes on.
uint32_t CCITTInternals::DecodeCodesFast(Codec& c, bool twoDimensional) {
  const unsigned char* const bytes = c.source.buffer;
  const uint64_t size = c.source.size;
  uint64_t pos = static_cast<uint64_t>(c.source.bytePosition) * 8 + c.source.bitPosition;
  uint64_t ahead = 0;  // the bits from pos on, first at the top
  uint32_t valid = 0;  // how many of them are the source's
  uint32_t r = kGoOn;
  for (;;) {
    if (valid < kWidestShortCode) {
      if ((pos >> 3) + 8 > size) break;
      ahead = LoadBE64(bytes + (pos >> 3)) << (pos & 7);
      valid = 64 - static_cast<uint32_t>(pos & 7);
    }
    // The tree in use, not the one the row's kind suggests: EOLs that follow each other
    // may change the kind (their tag bits) and keep the tree.
    const CCITTTree& tree = *c.currentTable;
    const CCITTShortCode code = tree.shortCodes[ahead >> (64 - tree.shortBits)];
    if (code.length == 0) break;
    pos += code.length;
    ahead <<= code.length;
    valid -= code.length;
    r = twoDimensional && !c.horizontalRunsDue ? ModeCode(c, code.value)
                                               : RunCode(c, code.value, twoDimensional);
    if (r != kGoOn || c.rowStep == kStepEndRow) break;
  }
  c.source.bytePosition = static_cast<uint32_t>(pos >> 3);
  c.source.bitPosition = static_cast<uint32_t>(pos & 7);
  return r;
}

// DecodeCodesFast for two-dimensional rows with the whole row state in locals: run count,
// a0, the reference cursor and the colour would otherwise go back to memory after every
// code, since the run stores could alias them. The same steps as ModeCode and RunCode; it
// stops before a code it cannot take whole (long, EOL, invalid), when the run vector has
// no room for one more run, at the row's end and near the buffer's end.
void CCITTInternals::DecodeCodes2DFast(Codec& c) {
  const unsigned char* const bytes = c.source.buffer;
  const uint64_t size = c.source.size;
  uint64_t pos = static_cast<uint64_t>(c.source.bytePosition) * 8 + c.source.bitPosition;
  uint64_t ahead = 0;  // the bits from pos on, first at the top
  uint32_t valid = 0;  // how many of them are the source's
  DRunVector& vector = *c.currentRuns;
  uint32_t* const runs = vector.data;
  const uint32_t capacity = vector.capacity;
  uint32_t count = vector.count;
  const uint32_t* const ref = c.referenceRuns->data;
  const uint32_t refCount = c.referenceRuns->Size();
  const uint32_t end = c.width;
  const uint32_t runLimit = RunLimit(c.width);
  RunCursor cursor{c.referenceIndex, c.referencePosition};
  uint32_t position = c.rowPosition, pending = c.runSoFar, white = c.colour;
  uint32_t due = c.horizontalRunsDue, step = c.rowStep, damaged = c.rowDamaged;
  const CCITTTree* table = c.currentTable;
  // The tables' fields in locals, so a change of tree needs no load before the next code.
  const CCITTShortCode* const whiteCodes = kWhiteTree.shortCodes;
  const CCITTShortCode* const blackCodes = kBlackTree.shortCodes;
  const CCITTShortCode* const modeCodes = kModeTree.shortCodes;
  const CCITTShortCode* codes = table->shortCodes;
  uint32_t shift = 64 - table->shortBits;
  auto useRunTree = [&]() {
    table = RunTreeFor(white);
    codes = white == kWhite ? whiteCodes : blackCodes;
    shift = white == kWhite ? 64 - kWhiteShortBits : 64 - kBlackShortBits;
  };
  bool decoded = false;
  // A zero-length run followed by another joins the one before it, as AppendRun does.
  auto append = [&](uint32_t run) {
    white ^= 1;
    if (count >= 2 && runs[count - 1] == 0)
      runs[--count - 1] += run;
    else
      runs[count++] = run;
  };
  // A row that holds as many runs as its pixels allow goes on in the general path, which
  // ends it when vertical codes have moved back.
  const uint32_t stop = capacity < runLimit ? capacity : runLimit;
  while (count < stop) {
    if (valid < kWidestShortCode) {
      if ((pos >> 3) + 8 > size) break;
      ahead = LoadBE64(bytes + (pos >> 3)) << (pos & 7);
      valid = 64 - static_cast<uint32_t>(pos & 7);
    }
    const CCITTShortCode code = codes[ahead >> shift];
    if (code.length == 0 || code.value < 0) break;
    pos += code.length;
    ahead <<= code.length;
    valid -= code.length;
    decoded = true;
    const int32_t value = code.value;
    step = kStepLookup;
    if (due) {
      const uint64_t sum = static_cast<uint64_t>(pending) + static_cast<uint32_t>(value);
      const uint32_t room = end - position;
      if (__builtin_expect(sum > room, 0)) {
        damaged = 1;
        pending = room;
      } else {
        pending = static_cast<uint32_t>(sum);
      }
      if (value >= static_cast<int32_t>(kFirstMakeUp)) {
        step = kStepAfterMakeUp;
        continue;
      }
      const uint32_t run = pending;
      pending = 0;
      append(run);
      position += run;
      --due;
      if (due) {
        useRunTree();
      } else {
        table = &kModeTree;
        codes = modeCodes;
        shift = 64 - kModeShortBits;
      }
      if (position >= end && due == 0) step = kStepEndRow;
    } else if (value == kModeHorizontal) {
      due = 2;
      useRunTree();
    } else {
      const bool start = count == 0 && pending == 0;
      const int64_t a0pos = start ? -1 : static_cast<int64_t>(position) + pending;
      const uint32_t b1 = WalkToB1(ref, refCount, end, cursor, a0pos, white);
      if (value == kModePass) {
        const uint32_t b2 = ChangeAfterCursor(ref, refCount, end, cursor);
        if (b2 >= end) {
          pending = 0;
          append(end - position);
          position = end;
          step = kStepEndRow;
        } else {
          pending = b2 > position ? b2 - position : 0;
        }
      } else {
        const int64_t target = static_cast<int64_t>(b1) + (value - kModeV0);
        pending = 0;
        // Right of a0 and inside the row (a0 is -1 at the row's start).
        if (__builtin_expect(target >= a0pos && static_cast<uint64_t>(target) < end, 1)) {
          append(static_cast<uint32_t>(target) - position);
          position = static_cast<uint32_t>(target);
        } else {
          damaged |= target < a0pos || target < 0 || target > end;
          const uint32_t a1 = VerticalA1(target, end);
          append(a1 > position ? a1 - position : 0);
          if (a1 >= end || (b1 >= end && target < position)) step = kStepEndRow;
          position = a1;
        }
      }
    }
    if (step == kStepEndRow) break;
  }
  vector.count = count;
  c.referenceIndex = cursor.index;
  c.referencePosition = cursor.position;
  c.rowPosition = position;
  c.runSoFar = pending;
  c.colour = white;
  c.horizontalRunsDue = due;
  c.rowStep = step;
  c.rowDamaged = damaged;
  c.currentTable = table;
  if (decoded) c.eolCount = 0;
  c.source.bytePosition = static_cast<uint32_t>(pos >> 3);
  c.source.bitPosition = static_cast<uint32_t>(pos & 7);
}

// The row is complete; a row ended left of its end is filled in the next colour.
uint32_t CCITTInternals::CompleteRow(Codec& c) {
  c.rowStep = kStepLookup;
  if (c.rowPosition < c.width) {
    if (!AppendRun(c, c.width - c.rowPosition)) return kDecNoMemory;
    c.rowPosition = c.width;
  }
  return AppendEnd(c) ? kDecRowComplete : kDecNoMemory;
}

inline uint32_t CCITTInternals::ModeCode(Codec& c, int32_t value) {
  c.currentNode = 0;
  c.rowStep = kStepLookup;
  if (value == kNodeEol || value == kNodeShortEol) {
    // Data that starts with an EOL has EOLs before every row: search for them from now on.
    if (c.noRowWritten && (c.flags & Codec::kNoEolSearch) && c.rowPosition == 0) {
      c.flags &= ~Codec::kNoEolSearch;
      c.currentRuns->Clear();
      c.runSoFar = 0;
      return kDecTagBit;
    }
    return EolInRow(c);
  }
  c.eolCount = 0;
  if (value == kModeHorizontal) {
    c.horizontalRunsDue = 2;
    c.currentTable = RunTreeFor(c.colour);
    return kGoOn;
  }
  if (value == kModePass) return PassCode(c);
  return VerticalCode(c, value - kModeV0);
}

inline int64_t CCITTInternals::DecoderA0(const Codec& c) {
  const bool start = c.currentRuns->Size() == 0 && c.runSoFar == 0;
  return start ? -1 : static_cast<int64_t>(c.rowPosition) + c.runSoFar;
}

inline uint32_t CCITTInternals::PassCode(Codec& c) {
  FindB1(c, DecoderA0(c), c.colour);
  const uint32_t bTwo = B2(c);
  if (bTwo >= c.width) {
    c.runSoFar = 0;
    if (!AppendRun(c, c.width - c.rowPosition)) return kDecNoMemory;
    c.rowPosition = c.width;
    c.rowStep = kStepEndRow;
    return kGoOn;
  }
  c.runSoFar = bTwo > c.rowPosition ? bTwo - c.rowPosition : 0;
  return kGoOn;
}

// a1 = b1 + offset, kept inside the row. An a1 left of a0 moves the position back there and
// its run is written as 0 pixels, so the runs after it are measured from a1; where b1 is
// the row's end and a1 lies left of the position, the row is complete. A row that has
// gathered more runs than its pixels allow is ended, which bounds the run vector.
inline uint32_t CCITTInternals::VerticalCode(Codec& c, int32_t offset) {
  const int64_t a0pos = DecoderA0(c);
  const uint32_t b1 = FindB1(c, a0pos, c.colour);
  const int64_t target = static_cast<int64_t>(b1) + offset;
  if (target < a0pos || target < 0 || target > c.width) RowRepaired(c);
  c.runSoFar = 0;
  const bool endsLeft = b1 >= c.width && target < c.rowPosition;
  const uint32_t a1 = VerticalA1(target, c.width);
  if (!AppendRun(c, a1 > c.rowPosition ? a1 - c.rowPosition : 0)) return kDecNoMemory;
  c.rowPosition = a1;
  c.rowStep = a1 >= c.width || endsLeft || c.currentRuns->Size() > RunLimit(c.width) ? kStepEndRow
                                                                                     : kStepLookup;
  return kGoOn;
}

uint32_t DSCCITTCodec::FlushRowRun() {
  const DRunVector& runs = *currentRuns;
  const uint32_t black = (flags & kBlackIs1) ? 1 : 0;
  if (destination.RemainingBits() >= width - rowPosition) {
    CCITTInternals::WriteRowWhole(*this, black);
    noRowWritten = 0;
    return 0;
  }
  while (flushIndex < runs.Size()) {
    const uint32_t index = flushIndex++;
    uint32_t run = runs[index];
    if (static_cast<int32_t>(run) < 0) run = 0;
    if (run > width - rowPosition) {
      run = width - rowPosition;
      flushIndex = runs.Size();
    }
    rowPosition += run;
    const uint32_t bit = black ^ (index & 1) ^ 1;
    const uint32_t written = destination.WriteMultiBits(bit, run);
    if (written < run) {
      SetCommandContinue(kCommWriteMulti, run - written, bit);
      return kDestinationFull;
    }
  }
  noRowWritten = 0;
  return 0;
}

// The rest of the row where the destination holds it, giving the bytes WriteMultiBits gives
// run by run (a byte entered inside is ORed into, every other byte is assigned, a last
// partial byte has zeros below its bits). A word of the row is the XOR of the suffix masks
// of its changes, so each run costs one shift and one XOR, and full words are stored.
void CCITTInternals::WriteRowWhole(Codec& c, uint32_t black) {
  // Locals throughout: the byte stores could alias every member.
  const uint32_t* const runs = c.currentRuns->data;
  const uint32_t n = c.currentRuns->Size();
  const uint32_t end = c.width;
  uint32_t index = c.flushIndex, position = c.rowPosition;
  unsigned char* q = c.destination.buffer + c.destination.bytePosition;
  uint32_t offset = c.destination.bitPosition;  // where the run goes on in the word
  uint64_t entered = offset ? static_cast<uint64_t>(*q) << 56 : 0;
  uint64_t current = (black ^ (index & 1) ^ 1) ? ~uint64_t{0} : 0;  // the run's colour
  uint64_t word = current >> offset;
  while (index < n) {
    uint32_t run = runs[index++];
    if (static_cast<int32_t>(run) < 0) run = 0;
    if (run > end - position) {
      run = end - position;
      index = n;
    }
    position += run;
    offset += run;
    while (offset >= kWordBits) {
      StoreBE64(q, entered | word);
      q += kWordBytes;
      entered = 0;
      offset -= kWordBits;
      word = current;
    }
    word ^= ~uint64_t{0} >> offset;  // the next run's colour from here on
    current = ~current;
  }
  word = entered | (word & ~(~uint64_t{0} >> offset));
  const uint32_t whole = offset / 8;
  for (uint32_t i = 0; i < whole; ++i) q[i] = static_cast<unsigned char>(word >> (56 - 8 * i));
  q += whole;
  if (offset & 7) *q = static_cast<unsigned char>(word >> (56 - 8 * whole));
  c.flushIndex = index;
  c.rowPosition = position;
  c.destination.bytePosition = static_cast<uint32_t>(q - c.destination.buffer);
  c.destination.bitPosition = offset & 7;
}

}  // namespace pdfcodecs
