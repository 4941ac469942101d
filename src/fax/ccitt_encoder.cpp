// The encoding side of DSCCITTCodec: rows are measured into runs, then coded as T.4
// one-dimensional rows or T.6 two-dimensional rows. Every code is written last in its
// step, so a code cut by a full destination is finished first on the next call.
#include "fax/bit_words.h"
#include "fax/ccitt_tables.h"
#include "fax/changing_elements.h"
#include "fax/put_code.h"
#include "pdfcodecs/fax.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kGoOn = 0xFFFFFFFF;
constexpr uint32_t kWhite = 1;
constexpr uint32_t kSourceShort = 6;  // BuildRowRun: the source ended inside the row
constexpr uint32_t kRtcEols = 6;
constexpr uint32_t kEofbEols = 2;
constexpr uint32_t kMaxVerticalOffset = 3;
constexpr int32_t kSecondRunStarted = -2;
constexpr uint32_t kRowEnded = 7;  // row mode: a row is coded

// Vertical mode when |b1 - a1| <= 3, but where b2 is the row end only an exact V0 that
// also ends the row.
bool VerticalFits(int64_t d, uint32_t a1, uint32_t b1, uint32_t a2, uint32_t b2, uint32_t width) {
  const bool near = d >= -static_cast<int64_t>(kMaxVerticalOffset) &&
                    d <= static_cast<int64_t>(kMaxVerticalOffset);
  return near && (b2 < width || (b2 == a2 && b1 == a1));
}

// The next code of a run still due: make-up codes of 2560 while the run is at least 2624,
// one make-up code, then the terminating code (due becomes -1).
const CCITTCode& NextRunCode(const CCITTCode* table, int32_t& due) {
  const uint32_t run = static_cast<uint32_t>(due);
  if (run >= kMaxMakeUp + kFirstMakeUp) {
    due -= static_cast<int32_t>(kMaxMakeUp);
    return table[kRunCodes - 1];
  }
  if (run >= kFirstMakeUp) {
    due -= static_cast<int32_t>(run / kFirstMakeUp * kFirstMakeUp);
    return table[kFirstMakeUp - 1 + run / kFirstMakeUp];
  }
  due = -1;
  return table[run];
}

const CCITTCode* RunTable(uint32_t colour) {
  return colour == kWhite ? kWhiteCodes.data() : kBlackCodes.data();
}

// A horizontal code in the fast path: runs short enough for one make-up code each, so the
// five codes fit in the room checked before them.
constexpr uint32_t kFastRunLimit = kMaxMakeUp + kFirstMakeUp;
constexpr uint32_t kHorizontalRoom = 2 * kWordBytes;

void WriteRunInWord(DSBitStream& out, uint32_t colour, uint32_t run) {
  int32_t due = static_cast<int32_t>(run);
  while (due >= 0) {
    const CCITTCode& code = NextRunCode(RunTable(colour), due);
    WriteBitsInWord(out, code.code, code.length);
  }
}

// A two-dimensional row between codes, held in locals while pass and vertical codes are
// coded: the byte stores of the code writes could alias the codec's members.
struct RowCoder {
  const uint32_t* reference;
  uint32_t referenceCount;
  const uint32_t* coding;
  uint32_t codingCount;
  uint32_t width;
  RunCursor referenceCursor;
  RunCursor codingCursor;
  uint32_t a0;
  uint32_t rowStart;
  uint32_t colour;
  DSBitStream out;
};

// Pass, vertical and short horizontal codes while a word of the output lies ahead; stops
// before the row's end and before a horizontal code of long runs or without room for it.
void CodeVerticalRun(RowCoder& row) {
  while ((row.rowStart || row.a0 < row.width) && WordAhead(row.out)) {
    const int64_t a0pos = row.rowStart ? -1 : static_cast<int64_t>(row.a0);
    const uint32_t a1 = WalkPast(row.coding, row.codingCount, row.width, row.codingCursor, a0pos);
    const uint32_t b1 = WalkToB1(row.reference, row.referenceCount, row.width, row.referenceCursor,
                                 a0pos, row.colour);
    const uint32_t b2 =
        ChangeAfterCursor(row.reference, row.referenceCount, row.width, row.referenceCursor);
    int32_t mode = kModePass;
    if (b2 < a1) {
      row.a0 = b2;
    } else {
      const uint32_t a2 =
          ChangeAfterCursor(row.coding, row.codingCount, row.width, row.codingCursor);
      const int64_t d = static_cast<int64_t>(b1) - a1;
      if (!VerticalFits(d, a1, b1, a2, b2, row.width)) {
        const uint32_t first = a1 - (row.rowStart ? 0 : row.a0), second = a2 - a1;
        if (first >= kFastRunLimit || second >= kFastRunLimit ||
            static_cast<uint64_t>(row.out.bytePosition) + kHorizontalRoom > row.out.size)
          return;
        WriteBitsInWord(row.out, kModeTable[kModeHorizontal].code,
                        kModeTable[kModeHorizontal].length);
        WriteRunInWord(row.out, row.colour, first);
        WriteRunInWord(row.out, row.colour ^ 1, second);
        row.a0 = a2;
        row.rowStart = 0;
        continue;
      }
      row.a0 = a1;
      row.colour ^= 1;
      mode = static_cast<int32_t>(kModeV0 + d);
    }
    row.rowStart = 0;
    WriteBitsInWord(row.out, kModeTable[mode].code, kModeTable[mode].length);
  }
}

}  // namespace

int32_t DSCCITTCodec::PreEncode() {
  ResetState();
  const bool group4 = (flags & kKNotZero) && !(flags & kKNotNegative);
  oneDimensionalRow = group4 ? 0 : 1;
  if (ResetRunVectors()) return kDone;
  encoderState = kEncNoMemory;
  return kErrNoMemory;
}

void DSCCITTCodec::StartRow1D() {
  currentTable = &kWhiteTree;
  rowPosition = 0;
  runSoFar = 0;
  colour = kWhite;
  oneDimensionalRow = 1;
  currentRuns->Clear();
  flushIndex = 0;
}

uint32_t DSCCITTCodec::EncodeFax() {
  uint32_t r = RestoreCommand();
  if (r == kSourceUsed) return SourceUsedUp();
  if (r) return r;
  for (;;) {
    switch (encoderState) {
      case kEncStartRow:
        r = EncodeStartRow();
        break;
      case kEncMeasureRow:
        if (BuildRowRun() == kSourceShort) return SourceUsedUp();
        if (encoderState == kEncNoMemory) return kImageDone;
        r = EncodeMeasured();
        break;
      case kEncWrite1D:
        r = EncodeWrite1D();
        break;
      case kEncNextChange:
        r = EncodeNextChange();
        break;
      case kEncVertical:
        r = EncodeVertical();
        break;
      case kEncHorizontal:
        r = EncodeHorizontal();
        break;
      case kEncHorizRuns:
        r = EncodeHorizRuns();
        break;
      case kEncEndRow:
        r = EncodeEndRow();
        break;
      case kEncEndBlock:
        r = EncodeEndBlock();
        break;
      default:  // finished, or stopped for want of memory
        return kImageDone;
    }
    if (r == kSourceUsed) return SourceUsedUp();
    if (r == kRowEnded) return kSourceUsed;
    if (r != kGoOn) return r;
  }
}

// State 8: the row's prefix: fill for the alignment, then an EOL, then the tag bit of
// mixed coding (written before every row, EOL or not, as decoders of that form expect).
uint32_t DSCCITTCodec::EncodeStartRow() {
  if (rowCounter >= rows) {
    encoderState = (flags & kEndOfBlock) ? kEncEndBlock : kEncFinished;
    return kGoOn;
  }
  const bool group4 = (flags & kKNotZero) && !(flags & kKNotNegative);
  const bool mixed = (flags & kKNotZero) && (flags & kKNotNegative);
  if (group4) {
    StartRow2D();
    currentTable = &kModeTree;
  } else {
    StartRow1D();
  }
  colour = (flags & kBlackIs1) ? 0 : 1;  // the bit value of white pixels
  codeDue = 0;
  encoderState = kEncMeasureRow;
  const uint32_t position =
      (bytesProduced_ + destination.bytePosition) * 8 + destination.bitPosition;
  const uint32_t gap = GetAlignedGap(flags & kCodedAlign8, flags & kCodedAlign16,
                                     flags & kCodedAlign32, position, flags & kEndOfLine);
  uint32_t value = 0, count = 0;
  if (flags & (kEndOfLine | kEncodeEol)) {
    value = kEolCode;
    count = kEolBits;
  }
  if (mixed) {
    value = value << 1 | 1;  // tag: a one-dimensional row
    ++count;
  }
  if (gap + count == 0) return kGoOn;
  return PutCode(value, gap + count) ? kDestinationFull : kGoOn;
}

// State 0: runs of equal pixels, measured a byte at a time where bytes are uniform. The
// run being measured survives a source that ends inside it.
uint32_t DSCCITTCodec::BuildRowRun() {
  while (rowPosition < width) {
    uint32_t n = 0;
    const bool inWord = SkipRunInWord(source, colour, width - rowPosition, &n);
    if (!inWord) n = source.SkipSpecBits(colour, width - rowPosition);
    rowPosition += n;
    codeDue += static_cast<int32_t>(n);
    // A run that ended inside the word ahead ended on a bit of the source.
    if (rowPosition < width && !inWord && source.IsEmpty()) return kSourceShort;
    if (!currentRuns->Push(static_cast<uint32_t>(codeDue))) {
      encoderState = kEncNoMemory;
      return 0;
    }
    codeDue = 0;
    colour ^= 1;
  }
  return 0;
}

// After a measured row: set up the coding of it, then skip the source row's padding.
uint32_t DSCCITTCodec::EncodeMeasured() {
  flushIndex = 0;
  codeDue = -1;
  secondRunDue = -1;
  colour = kWhite;
  rowPosition = 0;
  if (oneDimensionalRow) {
    encoderState = kEncWrite1D;
  } else {
    a0 = 0;
    rowStart_ = 1;
    referenceIndex = 0;
    encoderState = kEncNextChange;
  }
  if (!(flags & (kRowAlign8 | kRowAlign16 | kRowAlign32)) || (flags & kRowMode)) return kGoOn;
  const uint32_t gap =
      GetAlignedGap(flags & kRowAlign8, flags & kRowAlign16, flags & kRowAlign32, width, 0);
  const uint32_t skipped = source.SkipBits(gap);
  if (skipped == gap) return kGoOn;
  SetCommandContinue(kCommSkip, gap - skipped, 0);
  return kSourceUsed;
}

// The run in codeDue with the table of the colour field.
uint32_t DSCCITTCodec::PutHorizCode() {
  while (codeDue >= 0) {
    const CCITTCode& code = NextRunCode(RunTable(colour), codeDue);
    if (PutCode(code.code, code.length)) return kDestinationFull;
  }
  return 0;
}

uint32_t DSCCITTCodec::PutVertCode() {
  const CCITTCode& code = kModeTable[codeDue];
  codeDue = -1;
  return PutCode(code.code, code.length) ? kDestinationFull : 0;
}

// State 1: the runs in order, even ones white.
uint32_t DSCCITTCodec::EncodeWrite1D() {
  for (;;) {
    if (codeDue < 0) {
      if (flushIndex >= currentRuns->Size()) {
        encoderState = kEncEndRow;
        return kGoOn;
      }
      colour = (flushIndex & 1) ? 0 : kWhite;
      codeDue = static_cast<int32_t>((*currentRuns)[flushIndex++]);
    }
    if (PutHorizCode()) return kDestinationFull;
  }
}

// State 2: the row is done when a0 reaches its end; pass mode when b2 lies left of a1.
uint32_t DSCCITTCodec::EncodeNextChange() {
  RowCoder row{referenceRuns->data,
               referenceRuns->Size(),
               currentRuns->data,
               currentRuns->Size(),
               width,
               RunCursor{referenceIndex, referencePosition},
               RunCursor{flushIndex, rowPosition},
               a0,
               rowStart_,
               colour,
               destination};
  CodeVerticalRun(row);
  referenceIndex = row.referenceCursor.index;
  referencePosition = row.referenceCursor.position;
  flushIndex = row.codingCursor.index;
  rowPosition = row.codingCursor.position;
  a0 = row.a0;
  rowStart_ = row.rowStart;
  colour = row.colour;
  destination = row.out;
  if (!rowStart_ && a0 >= width) {
    encoderState = kEncEndRow;
    return kGoOn;
  }
  const uint32_t a1 = NextCodingChange(EncoderA0());
  FindB1(EncoderA0(), colour);
  b2 = B2();
  a2 = CodingChangeAfterA1();
  if (b2 >= a1) {
    encoderState = kEncVertical;
    return EncodeVertical();
  }
  a0 = b2;
  rowStart_ = 0;
  codeDue = kModePass;
  return PutVertCode() ? kDestinationFull : kGoOn;
}

// State 3: a vertical code, or on to horizontal mode.
uint32_t DSCCITTCodec::EncodeVertical() {
  const uint32_t a1 = NextCodingChange(EncoderA0());
  const uint32_t b1 = FindB1(EncoderA0(), colour);
  const int64_t d = static_cast<int64_t>(b1) - a1;
  if (!VerticalFits(d, a1, b1, a2, b2, width)) {
    encoderState = kEncHorizontal;
    return kGoOn;
  }
  a0 = a1;
  rowStart_ = 0;
  colour ^= 1;
  encoderState = kEncNextChange;
  codeDue = static_cast<int32_t>(kModeV0 + d);
  return PutVertCode() ? kDestinationFull : kGoOn;
}

// State 4: horizontal mode: the runs a0a1 and a1a2 follow in state 5.
uint32_t DSCCITTCodec::EncodeHorizontal() {
  const uint32_t from = rowStart_ ? 0 : a0;
  const uint32_t a1 = NextCodingChange(EncoderA0());
  const int32_t first = static_cast<int32_t>(a1 - from);
  const int32_t second = static_cast<int32_t>(a2 - a1);
  a0 = a2;
  rowStart_ = 0;
  encoderState = kEncHorizRuns;
  codeDue = kModeHorizontal;
  const uint32_t r = PutVertCode();
  codeDue = first;
  secondRunDue = second;
  return r ? kDestinationFull : kGoOn;
}

// State 5: the first run in a0's colour, then the second in the other; a0 keeps its colour.
uint32_t DSCCITTCodec::EncodeHorizRuns() {
  if (codeDue >= 0 && secondRunDue != kSecondRunStarted) {
    if (PutHorizCode()) return kDestinationFull;
  }
  if (secondRunDue >= 0) {
    codeDue = secondRunDue;
    secondRunDue = kSecondRunStarted;
    colour ^= 1;
  }
  if (PutHorizCode()) return kDestinationFull;
  colour ^= 1;
  secondRunDue = -1;
  encoderState = kEncNextChange;
  return kGoOn;
}

// State 9: fill to the coded-row alignment, count the row.
uint32_t DSCCITTCodec::EncodeEndRow() {
  ++rowCounter;
  if (rowCounter >= rows)
    encoderState = (flags & kEndOfBlock) ? kEncEndBlock : kEncFinished;
  else
    encoderState = kEncStartRow;
  uint32_t gap = 0;
  if (flags & (kCodedAlign8 | kCodedAlign16 | kCodedAlign32)) {
    const uint32_t position =
        (bytesProduced_ + destination.bytePosition) * 8 + destination.bitPosition;
    gap = GetAlignedGap(flags & kCodedAlign8, flags & kCodedAlign16, flags & kCodedAlign32,
                        position, flags & kEndOfLine);
  }
  if (gap && PutCode(0, gap)) return kDestinationFull;
  return (flags & kRowMode) ? kRowEnded : kGoOn;
}

// State 10: EOFB (two EOLs) for Group 4, RTC (six, each with the tag 1 in mixed coding).
uint32_t DSCCITTCodec::EncodeEndBlock() {
  const bool group4 = (flags & kKNotZero) && !(flags & kKNotNegative);
  const bool mixed = (flags & kKNotZero) && (flags & kKNotNegative);
  const uint32_t total = group4 ? kEofbEols : kRtcEols;
  while (eolCount < total) {
    ++eolCount;
    const uint32_t value = mixed ? (kEolCode << 1 | 1) : kEolCode;
    if (PutCode(value, mixed ? kEolBits + 1 : kEolBits)) return kDestinationFull;
  }
  encoderState = kEncFinished;
  return kImageDone;
}

}  // namespace pdfcodecs
