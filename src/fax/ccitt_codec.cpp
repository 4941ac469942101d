// What the decoder and encoder share: settings, run vectors, pending commands, alignment.
#include "fax/ccitt_internals.h"
#include "fax/ccitt_tables.h"
#include "fax/put_code.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Holds the steps that decoding and encoding share. Two run vectors trade the roles of current and
// reference row through pointers, which must stay on the object's own vectors when it is copied.
// When a buffer runs out in the middle of a write or skip, the rest is stored as one pending
// command, which RestoreCommand takes up before other work goes on. Alignment flags decide the row
// stride and the gaps skipped or padded between rows.
constexpr uint32_t kInitialRuns = 128;

}  // namespace

DSCCITTCodec::DSCCITTCodec() {
  currentRuns = &runsA;
  referenceRuns = &runsB;
  // A failed reservation shows when a run cannot be stored.
  runsA.Reserve(kInitialRuns);
  currentTable = &kWhiteTree;
}

DSCCITTCodec::DSCCITTCodec(const DSCCITTCodec& other) : DSCCITTCodec() {
  *this = other;
}

DSCCITTCodec::~DSCCITTCodec() = default;

DSCCITTCodec& DSCCITTCodec::operator=(const DSCCITTCodec& other) {
  if (this == &other) return *this;
  // The vectors are copied first, so a failed copy leaves the other settings alone and only marks
  // both sides as out of memory.
  if (!runsA.CopyFrom(other.runsA) || !runsB.CopyFrom(other.runsB)) {
    state = kDecNoMemory;
    encoderState = kEncNoMemory;
    return *this;
  }
  const bool currentIsA = other.currentRuns == &other.runsA;
  // This also copies the other object's run pointers, so they are then set to this object's
  // vectors in the same roles.
  static_cast<DSCCITTCodecState&>(*this) = other;
  currentRuns = currentIsA ? &runsA : &runsB;
  referenceRuns = currentIsA ? &runsB : &runsA;
  return *this;
}

void CCITTInternals::ResetState(Codec& c) {
  DSCCITTCodecState fresh;
  fresh.flags = c.flags;
  fresh.width = c.width;
  fresh.rows = c.rows;
  fresh.rowStride = c.rowStride;
  fresh.currentRuns = c.currentRuns;
  fresh.referenceRuns = c.referenceRuns;
  fresh.currentTable = &kWhiteTree;
  fresh.source = c.source;
  fresh.destination = c.destination;
  static_cast<DSCCITTCodecState&>(c) = fresh;
}

void DSCCITTCodec::SetPDFnK(int32_t k) {
  SetFlags(k >= 0 ? kKNotNegative : 0, k >= 0 ? 0 : kKNotNegative);
  SetFlags(k != 0 ? kKNotZero : 0, k != 0 ? 0 : kKNotZero);
}

// Only zero and the sign are kept, so a K of 4 reads back as 1.
int32_t DSCCITTCodec::GetPDFnK() const {
  if (!(flags & kKNotZero)) return 0;
  return (flags & kKNotNegative) ? 1 : -1;
}

int32_t DSCCITTCodec::SetSize(uint32_t w, uint32_t r) {
  if (w > kMaxWidth) return kErrArgument;
  width = w;
  rows = r;
  rowCounter = 0;
  // The alignment flags must be set before this call, since the stride is fixed here: width 1729
  // needs 217 bytes, which 16-bit alignment makes 218 and 32-bit alignment 220.
  uint32_t stride = (w + 7) / 8;
  if (flags & kRowAlign32)
    stride = (stride + 3) & ~3u;
  else if (flags & kRowAlign16)
    stride = (stride + 1) & ~1u;
  rowStride = stride;
  return kDone;
}

bool CCITTInternals::ResetRunVectors(Codec& c) {
  c.currentRuns->Clear();
  c.referenceRuns->Clear();
  // With K zero no row refers to another, so empty vectors do. Otherwise both get the imaginary
  // row, because StartRow2D swaps them before the first row is decoded.
  if (!(c.flags & Codec::kKNotZero)) return true;
  // The all-white imaginary row above the first.
  return c.currentRuns->Push(c.width) && c.currentRuns->Push(0) && c.referenceRuns->Push(c.width) &&
         c.referenceRuns->Push(0);
}

void DSCCITTCodec::SetCommandContinue(uint32_t command, uint32_t count, uint32_t value) {
  pendingCommand = command;
  pendingCount = count;
  pendingValue = value;
}

uint32_t DSCCITTCodec::RestoreCommand() {
  const uint32_t command = pendingCommand;
  const uint32_t count = pendingCount;
  // Cleared first, so that a command which stalls again can store its new remainder: a run of 100
  // bits with room for 60 leaves 40 pending.
  pendingCommand = kCommNone;
  switch (static_cast<tpComm>(command)) {
    case kCommWriteBits:
      return CCITTInternals::PutCode(*this, pendingValue, count);
    case kCommWriteMulti: {
      const uint32_t written = destination.WriteMultiBits(pendingValue, count);
      if (written == count) return 0;
      SetCommandContinue(command, count - written, pendingValue);
      return kDestinationFull;
    }
    case kCommSkip: {
      const uint32_t skipped = source.SkipBits(count);
      if (skipped == count) return 0;
      SetCommandContinue(command, count - skipped, 0);
      return kSourceUsed;
    }
    case kCommNone:
    default:  // and a command nobody set: nothing pends
      return 0;
  }
}

uint32_t DSCCITTCodec::GetNextPos(uint32_t position, const DRunVector& runs, uint32_t index) const {
  return index < runs.Size() ? position + runs[index] : width;
}

uint32_t DSCCITTCodec::GetAlignedGap(uint32_t b8, uint32_t b16, uint32_t b32, uint32_t position,
                                     uint32_t eol) {
  // Counting the EOL in makes its end, not its start, fall on the boundary.
  if (eol) position += kEolBits;
  const uint32_t align = b32 ? 32 : b16 ? 16 : b8 ? 8 : 0;
  // The outer remainder turns a full step into 0: for 8-bit alignment, position 21 gives 3 and
  // position 24 gives 0.
  return align ? (align - position % align) % align : 0;
}

uint32_t DSCCITTCodec::AlignEncodedStreamDecoding() {
  if (!(flags & (kCodedAlign8 | kCodedAlign16 | kCodedAlign32))) return 0;
  // Counted from the start of the coded stream, across buffers; only the low bits matter.
  const uint32_t position = (bytesConsumed + source.bytePosition) * 8 + source.bitPosition;
  const uint32_t gap = GetAlignedGap(flags & kCodedAlign8, flags & kCodedAlign16,
                                     flags & kCodedAlign32, position, flags & kEndOfLine);
  const uint32_t skipped = source.SkipBits(gap);
  if (skipped < gap) {
    SetCommandContinue(kCommSkip, gap - skipped, 0);
    return kSourceUsed;
  }
  return source.IsEmpty() ? kSourceUsed : 0;
}

uint32_t DSCCITTCodec::AlignDecodedStreamDecoding() {
  if (!(flags & (kRowAlign8 | kRowAlign16 | kRowAlign32))) return 0;
  // The gap comes from the width alone, which holds as long as rows start on a boundary.
  const uint32_t gap =
      GetAlignedGap(flags & kRowAlign8, flags & kRowAlign16, flags & kRowAlign32, width, 0);
  const uint32_t written = destination.WriteMultiBits(colour, gap);
  if (written < gap) {
    SetCommandContinue(kCommWriteMulti, gap - written, colour);
    return kDestinationFull;
  }
  return destination.IsEmpty() ? kDestinationFull : 0;
}

}  // namespace pdfcodecs
