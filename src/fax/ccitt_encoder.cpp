// The encoding side of DSCCITTCodec: rows are measured into runs, then coded as T.4
// one-dimensional rows or T.6 two-dimensional rows. Every code is written last in its
// step, so a code cut by a full destination is finished first on the next call.
#include "fax/bit_words.h"
#include "fax/ccitt_internals.h"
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
  CCITTInternals::ResetState(*this);
  const bool group4 = (flags & kKNotZero) && !(flags & kKNotNegative);
  oneDimensionalRow = group4 ? 0 : 1;
  if (CCITTInternals::ResetRunVectors(*this)) return kDone;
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
  if (r == kSourceUsed) return CCITTInternals::SourceUsedUp(*this);
  if (r) return r;
  for (;;) {
    switch (static_cast<StateEncCCITT>(encoderState)) {
      case kEncStartRow:
        r = CCITTInternals::EncodeStartRow(*this);
        break;
      case kEncMeasureRow:
        if (BuildRowRun() == kSourceShort) return CCITTInternals::SourceUsedUp(*this);
        if (encoderState == kEncNoMemory) return kImageDone;
        r = CCITTInternals::EncodeMeasured(*this);
        break;
      case kEncWrite1D:
        r = CCITTInternals::EncodeWrite1D(*this);
        break;
      case kEncNextChange:
        r = CCITTInternals::EncodeNextChange(*this);
        break;
      case kEncVertical:
        r = CCITTInternals::EncodeVertical(*this);
        break;
      case kEncHorizontal:
        r = CCITTInternals::EncodeHorizontal(*this);
        break;
      case kEncHorizRuns:
        r = CCITTInternals::EncodeHorizRuns(*this);
        break;
      case kEncEndRow:
        r = CCITTInternals::EncodeEndRow(*this);
        break;
      case kEncEndBlock:
        r = CCITTInternals::EncodeEndBlock(*this);
        break;
      case kEncFinished:
      case kEncNoMemory:  // stopped for want of memory
      default:            // and a state nobody set: encoding stays ended
        return kImageDone;
    }
    if (r == kSourceUsed) return CCITTInternals::SourceUsedUp(*this);
    if (r == kRowEnded) return kSourceUsed;
    if (r != kGoOn) return r;
  }
}

// kEncStartRow: the row's prefix: fill for the alignment, then an EOL, then the tag bit of
// mixed coding (written before every row, EOL or not, as decoders of that form expect).
uint32_t CCITTInternals::EncodeStartRow(Codec& c) {
  if (c.rowCounter >= c.rows) {
    c.encoderState = (c.flags & Codec::kEndOfBlock) ? kEncEndBlock : kEncFinished;
    return kGoOn;
  }
  const bool group4 = (c.flags & Codec::kKNotZero) && !(c.flags & Codec::kKNotNegative);
  const bool mixed = (c.flags & Codec::kKNotZero) && (c.flags & Codec::kKNotNegative);
  if (group4) {
    c.StartRow2D();
    c.currentTable = &kModeTree;
  } else {
    c.StartRow1D();
  }
  c.colour = (c.flags & Codec::kBlackIs1) ? 0 : 1;  // the bit value of white pixels
  c.codeDue = 0;
  c.encoderState = kEncMeasureRow;
  const uint32_t position =
      (c.bytesProduced + c.destination.bytePosition) * 8 + c.destination.bitPosition;
  const uint32_t gap =
      Codec::GetAlignedGap(c.flags & Codec::kCodedAlign8, c.flags & Codec::kCodedAlign16,
                           c.flags & Codec::kCodedAlign32, position, c.flags & Codec::kEndOfLine);
  uint32_t value = 0, count = 0;
  if (c.flags & (Codec::kEndOfLine | Codec::kEncodeEol)) {
    value = kEolCode;
    count = kEolBits;
  }
  if (mixed) {
    value = value << 1 | 1;  // tag: a one-dimensional row
    ++count;
  }
  if (gap + count == 0) return kGoOn;
  return PutCode(c, value, gap + count) ? Codec::kDestinationFull : kGoOn;
}

// kEncMeasureRow: runs of equal pixels, measured a byte at a time where bytes are uniform. The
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
uint32_t CCITTInternals::EncodeMeasured(Codec& c) {
  c.flushIndex = 0;
  c.codeDue = -1;
  c.secondRunDue = -1;
  c.colour = kWhite;
  c.rowPosition = 0;
  if (c.oneDimensionalRow) {
    c.encoderState = kEncWrite1D;
  } else {
    c.a0 = 0;
    c.rowStart = 1;
    c.referenceIndex = 0;
    c.encoderState = kEncNextChange;
  }
  if (!(c.flags & (Codec::kRowAlign8 | Codec::kRowAlign16 | Codec::kRowAlign32)) ||
      (c.flags & Codec::kRowMode))
    return kGoOn;
  const uint32_t gap =
      Codec::GetAlignedGap(c.flags & Codec::kRowAlign8, c.flags & Codec::kRowAlign16,
                           c.flags & Codec::kRowAlign32, c.width, 0);
  const uint32_t skipped = c.source.SkipBits(gap);
  if (skipped == gap) return kGoOn;
  c.SetCommandContinue(kCommSkip, gap - skipped, 0);
  return Codec::kSourceUsed;
}

// The run in codeDue with the table of the colour field.
uint32_t DSCCITTCodec::PutHorizCode() {
  while (codeDue >= 0) {
    const CCITTCode& code = NextRunCode(RunTable(colour), codeDue);
    if (CCITTInternals::PutCode(*this, code.code, code.length)) return kDestinationFull;
  }
  return 0;
}

uint32_t DSCCITTCodec::PutVertCode() {
  const CCITTCode& code = kModeTable[codeDue];
  codeDue = -1;
  return CCITTInternals::PutCode(*this, code.code, code.length) ? kDestinationFull : 0;
}

// kEncWrite1D: the runs in order, even ones white.
uint32_t CCITTInternals::EncodeWrite1D(Codec& c) {
  for (;;) {
    if (c.codeDue < 0) {
      if (c.flushIndex >= c.currentRuns->Size()) {
        c.encoderState = kEncEndRow;
        return kGoOn;
      }
      c.colour = (c.flushIndex & 1) ? 0 : kWhite;
      c.codeDue = static_cast<int32_t>((*c.currentRuns)[c.flushIndex++]);
    }
    if (c.PutHorizCode()) return Codec::kDestinationFull;
  }
}

// kEncNextChange: the row is done when a0 reaches its end; pass mode when b2 lies left of a1.
uint32_t CCITTInternals::EncodeNextChange(Codec& c) {
  RowCoder row{c.referenceRuns->data,
               c.referenceRuns->Size(),
               c.currentRuns->data,
               c.currentRuns->Size(),
               c.width,
               RunCursor{c.referenceIndex, c.referencePosition},
               RunCursor{c.flushIndex, c.rowPosition},
               c.a0,
               c.rowStart,
               c.colour,
               c.destination};
  CodeVerticalRun(row);
  c.referenceIndex = row.referenceCursor.index;
  c.referencePosition = row.referenceCursor.position;
  c.flushIndex = row.codingCursor.index;
  c.rowPosition = row.codingCursor.position;
  c.a0 = row.a0;
  c.rowStart = row.rowStart;
  c.colour = row.colour;
  c.destination = row.out;
  if (!c.rowStart && c.a0 >= c.width) {
    c.encoderState = kEncEndRow;
    return kGoOn;
  }
  const uint32_t a1 = NextCodingChange(c, EncoderA0(c));
  FindB1(c, EncoderA0(c), c.colour);
  c.b2 = B2(c);
  c.a2 = CodingChangeAfterA1(c);
  if (c.b2 >= a1) {
    c.encoderState = kEncVertical;
    return EncodeVertical(c);
  }
  c.a0 = c.b2;
  c.rowStart = 0;
  c.codeDue = kModePass;
  return c.PutVertCode() ? Codec::kDestinationFull : kGoOn;
}

// kEncVertical: a vertical code, or on to horizontal mode.
uint32_t CCITTInternals::EncodeVertical(Codec& c) {
  const uint32_t a1 = NextCodingChange(c, EncoderA0(c));
  const uint32_t b1 = FindB1(c, EncoderA0(c), c.colour);
  const int64_t d = static_cast<int64_t>(b1) - a1;
  if (!VerticalFits(d, a1, b1, c.a2, c.b2, c.width)) {
    c.encoderState = kEncHorizontal;
    return kGoOn;
  }
  c.a0 = a1;
  c.rowStart = 0;
  c.colour ^= 1;
  c.encoderState = kEncNextChange;
  c.codeDue = static_cast<int32_t>(kModeV0 + d);
  return c.PutVertCode() ? Codec::kDestinationFull : kGoOn;
}

// kEncHorizontal: horizontal mode: the runs a0a1 and a1a2 follow in kEncHorizRuns.
uint32_t CCITTInternals::EncodeHorizontal(Codec& c) {
  const uint32_t from = c.rowStart ? 0 : c.a0;
  const uint32_t a1 = NextCodingChange(c, EncoderA0(c));
  const int32_t first = static_cast<int32_t>(a1 - from);
  const int32_t second = static_cast<int32_t>(c.a2 - a1);
  c.a0 = c.a2;
  c.rowStart = 0;
  c.encoderState = kEncHorizRuns;
  c.codeDue = kModeHorizontal;
  const uint32_t r = c.PutVertCode();
  c.codeDue = first;
  c.secondRunDue = second;
  return r ? Codec::kDestinationFull : kGoOn;
}

// kEncHorizRuns: the first run in a0's colour, then the second in the other; a0 keeps its colour.
uint32_t CCITTInternals::EncodeHorizRuns(Codec& c) {
  if (c.codeDue >= 0 && c.secondRunDue != kSecondRunStarted) {
    if (c.PutHorizCode()) return Codec::kDestinationFull;
  }
  if (c.secondRunDue >= 0) {
    c.codeDue = c.secondRunDue;
    c.secondRunDue = kSecondRunStarted;
    c.colour ^= 1;
  }
  if (c.PutHorizCode()) return Codec::kDestinationFull;
  c.colour ^= 1;
  c.secondRunDue = -1;
  c.encoderState = kEncNextChange;
  return kGoOn;
}

// kEncEndRow: fill to the coded-row alignment, count the row.
uint32_t CCITTInternals::EncodeEndRow(Codec& c) {
  ++c.rowCounter;
  if (c.rowCounter >= c.rows)
    c.encoderState = (c.flags & Codec::kEndOfBlock) ? kEncEndBlock : kEncFinished;
  else
    c.encoderState = kEncStartRow;
  uint32_t gap = 0;
  if (c.flags & (Codec::kCodedAlign8 | Codec::kCodedAlign16 | Codec::kCodedAlign32)) {
    const uint32_t position =
        (c.bytesProduced + c.destination.bytePosition) * 8 + c.destination.bitPosition;
    gap =
        Codec::GetAlignedGap(c.flags & Codec::kCodedAlign8, c.flags & Codec::kCodedAlign16,
                             c.flags & Codec::kCodedAlign32, position, c.flags & Codec::kEndOfLine);
  }
  if (gap && PutCode(c, 0, gap)) return Codec::kDestinationFull;
  return (c.flags & Codec::kRowMode) ? kRowEnded : kGoOn;
}

// kEncEndBlock: EOFB (two EOLs) for Group 4, RTC (six, each with the tag 1 in mixed coding).
uint32_t CCITTInternals::EncodeEndBlock(Codec& c) {
  const bool group4 = (c.flags & Codec::kKNotZero) && !(c.flags & Codec::kKNotNegative);
  const bool mixed = (c.flags & Codec::kKNotZero) && (c.flags & Codec::kKNotNegative);
  const uint32_t total = group4 ? kEofbEols : kRtcEols;
  while (c.eolCount < total) {
    ++c.eolCount;
    const uint32_t value = mixed ? (kEolCode << 1 | 1) : kEolCode;
    if (PutCode(c, value, mixed ? kEolBits + 1 : kEolBits)) return Codec::kDestinationFull;
  }
  c.encoderState = kEncFinished;
  return Codec::kImageDone;
}

}  // namespace pdfcodecs
