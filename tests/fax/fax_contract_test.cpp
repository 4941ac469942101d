// The fax filters and DSCCITTCodec under the shared contract: every allocation limit until
// a run succeeds, copies made partway, failing streams, and every cut of either buffer.
#include <gtest/gtest.h>

#include <string>

#include "fax/fax_pages.h"
#include "pdfcodecs/fax.h"
#include "support/alloc_limit.h"
#include "support/filter_contract.h"
#include "support/push_driver.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

struct Form {
  int32_t k;
  bool endOfLine, align, endOfBlock;
};

// clang-format off
const Form kForms[] = {
    {-1, false, false, true},
    {-1, true,  true,  true},
    { 0, true,  true,  true},
    { 0, false, false, false},
    { 1, true,  false, true},
    { 1, false, true,  false},
};
// clang-format on

std::string Name(const Form& f) {
  return "K " + std::to_string(f.k) + " EOL " + std::to_string(f.endOfLine) + " align " +
         std::to_string(f.align) + " EOB " + std::to_string(f.endOfBlock);
}

// The filter functions in the common shape, for one page width.
FilterFn Decoder(const Form& f, uint32_t width) {
  return [=](DSIO* out, DSIO* in, int32_t length, int64_t start) {
    return Decompress_CCITT_2(out, in, start, length, f.k, f.endOfLine, f.align,
                              static_cast<int32_t>(width), 0, f.endOfBlock, 0);
  };
}
FilterFn Encoder(const Form& f, const FaxPage& page) {
  return [=](DSIO* out, DSIO* in, int32_t, int64_t) {
    return Compress_CCITT(out, in, page.width, page.height, f.k, f.endOfLine, f.align, 1);
  };
}

// A coded page, checked to decode to its rows.
Bytes Coded(const FaxPage& page, const Form& f) {
  const FilterRun coded = RunFilter(Encoder(f, page), page.rows);
  EXPECT_EQ(kOk, coded.code) << Name(f);
  const FilterRun decoded = RunFilter(Decoder(f, page.width), coded.out);
  EXPECT_EQ(kOk, decoded.code) << Name(f);
  EXPECT_EQ(page.rows, PixelsOnly(decoded.out, page.width)) << Name(f);
  return coded.out;
}

// The filters run to success under growing limits: only their own code before it (the
// output has its room beforehand), and nothing left behind.
TEST(FaxContract, FiltersUnderEveryAllocationLimit) {
  const FaxPage page = StressPage(3000, 6);
  const FilterSweep ownCode{kErrNoMemoryF4, true, FilterSweep::Left::kPrefix};
  for (const Form& f : kForms) {
    SCOPED_TRACE(Name(f));
    const Bytes coded = Coded(page, f);
    ExpectAllocFailuresClean(Decoder(f, page.width), coded, ownCode);
    ExpectAllocFailuresClean(Encoder(f, page), page.rows, ownCode);
  }
}

TEST(FaxContract, FiltersStopAtAFailingStreamCall) {
  const FaxPage page = TextPage(1728, 200, 200);
  for (const Form& f : {kForms[0], kForms[2], kForms[4]}) {
    SCOPED_TRACE(Name(f));
    ExpectStreamFailuresStop(Decoder(f, page.width), Coded(page, f));
  }
}

// DSCCITTCodec as a push codec; a run vector that could not grow is the run's end, with
// the library's out-of-memory code.
class FaxCodec {
 public:
  FaxCodec(DSCCITTCodec& c, bool encoding) : c_(c), encoding_(encoding) {}
  void Input(const uint8_t* bytes, uint32_t n, bool) {
    c_.SetSrcBuffer(const_cast<uint8_t*>(bytes), n);
  }
  bool End() { return false; }
  void Output(uint8_t* area, uint32_t n) { c_.SetDstBuffer(area, n); }
  PushStep Step() {
    const uint32_t r = encoding_ ? c_.Encode() : c_.Decode();
    if (c_.OutOfMemory()) return {PushWants::kDone, kErrNoMemory};
    const int32_t code = static_cast<int32_t>(r);
    if (r == DSCCITTCodec::kDestinationFull) return {PushWants::kOutput, code};
    if (r == DSCCITTCodec::kSourceUsed) return {PushWants::kInput, code};
    if (!encoding_ && r == DSCCITTCodec::kRowDone) return {PushWants::kMore, code};
    return {PushWants::kDone, code};
  }
  uint32_t Produced() const { return c_.GetEncPosWritten(); }

 private:
  DSCCITTCodec& c_;
  bool encoding_;
};

constexpr uint32_t kDecodeFlags = DSCCITTCodec::kRowAlign8 | DSCCITTCodec::kNoEolSearch;

// A codec set up for `f`, `rows` 0 when decoding; a start without memory is kErrNoMemory.
int32_t SetUpCodec(DSCCITTCodec& c, const Form& f, uint32_t width, uint32_t rows, bool encoding) {
  c.SetFlags((encoding ? DSCCITTCodec::kRowAlign8 : kDecodeFlags) |
                 (f.endOfLine ? DSCCITTCodec::kEndOfLine : 0) |
                 (f.align ? DSCCITTCodec::kCodedAlign8 : 0) |
                 (f.endOfBlock ? DSCCITTCodec::kEndOfBlock : 0),
             0);
  c.SetPDFnK(f.k);
  if (Failed(c.SetSize(width, rows))) return kErrArgument;
  return encoding ? c.PreEncode() : c.PreDecode();
}

PushRun RunCodec(const Form& f, const FaxPage& page, const Bytes& in, bool encoding, size_t inChunk,
                 size_t outChunk) {
  DSCCITTCodec c;
  const int32_t started = SetUpCodec(c, f, page.width, encoding ? page.height : 0, encoding);
  if (Failed(started)) return {started, {}};
  FaxCodec codec(c, encoding);
  return DrivePush(codec, in, inChunk, outChunk);
}

// Any cut of either buffer gives the one-shot bytes, and these are the page.
TEST(FaxContract, CodecGivesTheSameBytesForEveryChunking) {
  const FaxPage page = StressPage(29, 18);
  for (const Form& f : kForms) {
    const Bytes coded = Coded(page, f);
    const PushRun encoded = ExpectEveryChunkingAlike(
        page.rows,
        [&](size_t in, size_t out) { return RunCodec(f, page, page.rows, true, in, out); },
        Name(f) + " encode");
    EXPECT_EQ(static_cast<int32_t>(DSCCITTCodec::kImageDone), encoded.code) << Name(f);
    const PushRun decoded = ExpectEveryChunkingAlike(
        encoded.out,
        [&](size_t in, size_t out) { return RunCodec(f, page, encoded.out, false, in, out); },
        Name(f) + " decode");
    EXPECT_EQ(page.rows, PixelsOnly(decoded.out, page.width)) << Name(f);
  }
}

// Set-up and whole runs of the class under every limit: kErrNoMemory or the unlimited run.
TEST(FaxContract, CodecUnderEveryAllocationLimit) {
  const FaxPage page = StressPage(3000, 6);
  for (const Form& f : kForms) {
    SCOPED_TRACE(Name(f));
    const Bytes coded = Coded(page, f);
    for (bool encoding : {false, true}) {
      const Bytes& in = encoding ? page.rows : coded;
      const PushRun whole = RunCodec(f, page, in, encoding, 1000, 1000);
      SweepAllocations(whole.code, kErrNoMemory, [&](const Limited& limited) {
        const PushRun got = limited([&] { return RunCodec(f, page, in, encoding, 1000, 1000); });
        if (got.code == whole.code) {
          EXPECT_EQ(whole.out, got.out);
        }
        return got.code;
      });
    }
  }
}

// Assigned copies made partway under every limit: one whose run vectors could not be had
// reports it at its next call; one that had them ends as the uncopied run.
TEST(FaxContract, CopiesUnderEveryAllocationLimit) {
  const FaxPage page = StressPage(3000, 6);
  constexpr size_t kPiece = 300;
  for (const Form& f : kForms) {
    SCOPED_TRACE(Name(f));
    const Bytes coded = Coded(page, f);
    for (bool encoding : {false, true}) {
      SCOPED_TRACE(encoding ? "encoding" : "decoding");
      const Bytes& in = encoding ? page.rows : coded;
      const PushRun whole = RunCodec(f, page, in, encoding, kPiece, kPiece);
      SweepAllocations(whole.code, kErrNoMemory, [&](const Limited& limited) {
        DSCCITTCodec original, copy;
        EXPECT_FALSE(
            Failed(SetUpCodec(original, f, page.width, encoding ? page.height : 0, encoding)));
        FaxCodec first(original, encoding);
        PushDriver driver(in, kPiece, kPiece);
        EXPECT_FALSE(driver.Drive(first, 5));
        limited([&] { copy = original; });
        PushDriver rest = driver;
        FaxCodec copied(copy, encoding);
        limited([&] { rest.Drive(copied); });
        if (rest.code == whole.code) {
          EXPECT_EQ(whole.out, rest.out);
        }
        return rest.code;
      });
    }
  }
}

}  // namespace
