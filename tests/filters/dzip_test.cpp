#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filters/zlib_peer.h"
#include "pdfcodecs/dzip.h"
#include "support/alloc_limit.h"
#include "support/push_driver.h"
#include "support/sample_data.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// DZip as a push codec: the last piece goes with the stream's final flush.
class ZipCodec {
 public:
  ZipCodec(DZip& zip, int32_t flushAtEnd, bool* last)
      : zip_(zip), flushAtEnd_(flushAtEnd), last_(last) {}
  void Input(const uint8_t* bytes, uint32_t n, bool last) {
    zip_.SetInBuffer(const_cast<uint8_t*>(bytes), n);
    *last_ = last;
  }
  bool End() { return false; }  // all was given with its flush: the stream stops short
  void Output(uint8_t* area, uint32_t n) {
    zip_.SetOutBuffer(area, n);
    area_ = n;
  }
  PushStep Step() {
    // A full area and used-up input at once: more input first, as zlib wants both.
    if (zip_.GetAvailIn() == 0 && !*last_) return {PushWants::kInput, Z_OK};
    const int32_t r = zip_.Procceed(*last_ ? flushAtEnd_ : Z_NO_FLUSH);
    if (r != Z_OK) return {PushWants::kDone, r};
    if (zip_.GetAvailOut() == 0) return {PushWants::kOutput, r};
    return {zip_.GetAvailIn() == 0 ? PushWants::kInput : PushWants::kMore, r};
  }
  uint32_t Produced() const { return area_ - zip_.GetAvailOut(); }

 private:
  DZip& zip_;
  int32_t flushAtEnd_;
  bool* last_;
  uint32_t area_ = 0;
};

// A caller's run over `in` with small areas; copies of the run go on where it stopped.
struct CallerRun {
  CallerRun(const Bytes* input, int32_t flush) : driver(*input, 100, 100), flushAtEnd(flush) {}

  PushDriver driver;
  int32_t flushAtEnd;
  bool last = false;  // the last piece is given

  // At most `calls` more calls of `zip` (negative: until it stops); the last result.
  int32_t Drive(DZip& zip, int64_t calls = -1) {
    ZipCodec codec(zip, flushAtEnd, &last);
    driver.Drive(codec, calls);
    return driver.code;
  }
};

// Drives `zip` to the stream end, as a caller of the class does.
int32_t DriveToEnd(DZip& zip, const Bytes& in, Bytes* out, int32_t flushAtEnd) {
  CallerRun run{&in, flushAtEnd};
  const int32_t r = run.Drive(zip);
  *out = std::move(run.driver.out);
  return r;
}

TEST(DZip, ConstructorWiresRuntimeMemory) {
  DZip zip;
  EXPECT_EQ(&DZip::zalloc, zip.stream.zalloc);
  EXPECT_EQ(&DZip::zfree, zip.stream.zfree);
  EXPECT_EQ(&zip, zip.stream.opaque);
  EXPECT_EQ(0u, zip.flags);
  EXPECT_EQ(DZip::kModeNone, zip.mode);
  EXPECT_EQ(nullptr, zip.stream.state);
  EXPECT_FALSE(zip.IsInited());

  const int64_t live = MKLiveAllocations();
  void* p = DZip::zalloc(&zip, 3, 5);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(live + 1, MKLiveAllocations());
  DZip::zfree(&zip, p);
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(DZip, InitialisationAndModes) {
  DZip zip;
  EXPECT_EQ(-1, zip.Procceed(Z_NO_FLUSH));
  EXPECT_EQ(Z_OK, zip.InitDecompress(15));
  EXPECT_TRUE(zip.IsInited());
  EXPECT_TRUE(zip.IsDecompressMode());
  EXPECT_FALSE(zip.IsCompressMode());
  EXPECT_EQ(-1, zip.InitDecompress(15));
  // Calls of the other direction are refused as zlib refuses them.
  EXPECT_EQ(Z_STREAM_ERROR, zip.Compress(Z_NO_FLUSH));
  EXPECT_EQ(Z_STREAM_ERROR, zip.InitCompress(6, Z_DEFLATED, 15, 8, 0));
  zip.End();
  EXPECT_FALSE(zip.IsInited());
  EXPECT_EQ(DZip::kModeNone, zip.mode);
  zip.End();  // a second End does nothing

  EXPECT_EQ(Z_OK, zip.InitCompress(6, Z_DEFLATED, 15, 9, 0));
  EXPECT_TRUE(zip.IsCompressMode());
  EXPECT_EQ(Z_STREAM_ERROR, zip.Decompress(Z_NO_FLUSH));
  EXPECT_EQ(Z_STREAM_ERROR, zip.DecompressSync());
  // On a running compressor only the level changes; the mode stays.
  EXPECT_EQ(Z_OK, zip.InitCompress(1, 99, 99, 99, Z_HUFFMAN_ONLY));
  EXPECT_TRUE(zip.IsCompressMode());

  DZip fresh;
  EXPECT_EQ(Z_STREAM_ERROR, fresh.Compress(Z_FINISH));
  EXPECT_EQ(Z_STREAM_ERROR, fresh.Decompress(Z_FINISH));
  EXPECT_EQ(Z_STREAM_ERROR, fresh.InitDecompress(99));
  EXPECT_FALSE(fresh.IsInited());
}

TEST(DZip, CompressesWhatZlibInflatesAndResets) {
  const Bytes data = TextLikeData(50000, 3);
  DZip zip;
  ASSERT_EQ(Z_OK, zip.InitCompress(9, Z_DEFLATED, 15, 9, 0));
  for (int round = 0; round < 2; ++round) {
    Bytes packed;
    EXPECT_EQ(Z_STREAM_END, DriveToEnd(zip, data, &packed, Z_FINISH)) << round;
    EXPECT_EQ(data, ZlibUncompress(packed, data.size())) << round;
    zip.Reset();
  }
}

TEST(DZip, DecompressesWhatZlibDeflatesAndResets) {
  const Bytes data = TextLikeData(50000, 4);
  const Bytes packed = ZlibCompress(data, 6);
  DZip zip;
  ASSERT_EQ(Z_OK, zip.InitDecompress(15));
  for (int round = 0; round < 2; ++round) {
    Bytes out;
    EXPECT_EQ(Z_STREAM_END, DriveToEnd(zip, packed, &out, Z_NO_FLUSH)) << round;
    EXPECT_EQ(data, out) << round;
    zip.Reset();
  }
}

TEST(DZip, SyncFindsTheNextFullFlushPoint) {
  const Bytes first = TextLikeData(3000, 5), second = TextLikeData(3000, 6);
  // A raw deflate stream with a full flush between the two parts.
  z_stream z{};
  ASSERT_EQ(Z_OK, deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
  Bytes packed(20000);
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  z.next_in = const_cast<uint8_t*>(first.data());
  z.avail_in = static_cast<uInt>(first.size());
  ASSERT_EQ(Z_OK, deflate(&z, Z_FULL_FLUSH));
  z.next_in = const_cast<uint8_t*>(second.data());
  z.avail_in = static_cast<uInt>(second.size());
  ASSERT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  packed.resize(z.total_out);
  deflateEnd(&z);

  DZip zip;
  ASSERT_EQ(Z_OK, zip.InitDecompress(static_cast<uint32_t>(-15)));
  // Lose the start of the first part; sync skips to the second.
  Bytes tail(packed.begin() + 7, packed.end());
  zip.SetInBuffer(tail.data(), static_cast<uint32_t>(tail.size()));
  EXPECT_EQ(Z_OK, zip.DecompressSync());
  Bytes out(second.size() + 10);
  zip.SetOutBuffer(out.data(), static_cast<uint32_t>(out.size()));
  EXPECT_EQ(Z_STREAM_END, zip.Decompress(Z_FINISH));
  out.resize(out.size() - zip.GetAvailOut());
  EXPECT_EQ(second, out);
}

TEST(DZip, DestructorReleasesZlibState) {
  const int64_t live = MKLiveAllocations();
  {
    DZip inflater, deflater;
    ASSERT_EQ(Z_OK, inflater.InitDecompress(15));
    ASSERT_EQ(Z_OK, deflater.InitCompress(-1, Z_DEFLATED, 15, 9, 0));
    EXPECT_GT(MKLiveAllocations(), live);
  }
  EXPECT_EQ(live, MKLiveAllocations());
  DZip* heap = new DZip;
  ASSERT_NE(nullptr, heap);
  heap->InitDecompress(15);
  delete heap;
  EXPECT_EQ(live, MKLiveAllocations());
}

// Set-up, and set-up with a whole run, under every limit: zlib's out-of-memory code, and
// End frees all a failed or finished stream holds.
TEST(DZip, InitialisationAndRunsUnderAllocationFailure) {
  const Bytes text = TextLikeData(30000, 5);
  const Bytes packed = ZlibCompress(text, 6);
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "deflate" : "inflate");
    auto init = [compress](DZip& zip) {
      return compress ? zip.InitCompress(6, Z_DEFLATED, 15, 9, 0) : zip.InitDecompress(15);
    };
    SweepAllocations(Z_OK, Z_MEM_ERROR, [&](const Limited& limited) {
      const int64_t live = MKLiveAllocations();
      DZip zip;
      const int32_t r = limited([&] { return init(zip); });
      EXPECT_EQ(r == Z_OK, zip.IsInited());
      zip.End();
      EXPECT_EQ(live, MKLiveAllocations());
      return r;
    });
    const Bytes& in = compress ? text : packed;
    const int32_t flush = compress ? Z_FINISH : Z_NO_FLUSH;
    Bytes whole;
    {
      DZip zip;
      ASSERT_EQ(Z_OK, init(zip));
      ASSERT_EQ(Z_STREAM_END, DriveToEnd(zip, in, &whole, flush));
    }
    SweepAllocations(Z_STREAM_END, Z_MEM_ERROR, [&](const Limited& limited) {
      DZip zip;
      Bytes out;
      const int32_t r = limited([&] {
        const int32_t started = init(zip);
        return started == Z_OK ? DriveToEnd(zip, in, &out, flush) : started;
      });
      if (r == Z_STREAM_END) {
        EXPECT_EQ(whole, out);
      }
      zip.End();
      return r;
    });
  }
}

// Both directions of one sample: how a fresh object starts and what a run ends with.
struct CopyCase {
  const char* what;
  Bytes in;
  int32_t flushAtEnd;
  bool compress;
};

std::vector<CopyCase> CopyCases() {
  const Bytes text = TextLikeData(60000, 7);
  return {{"deflate", text, Z_FINISH, true}, {"inflate", ZlibCompress(text, 6), Z_NO_FLUSH, false}};
}

void Start(DZip& zip, const CopyCase& c) {
  ASSERT_EQ(Z_OK, c.compress ? zip.InitCompress(6, Z_DEFLATED, 15, 9, 0) : zip.InitDecompress(15));
}

CallerRun Uncopied(const CopyCase& c) {
  DZip zip;
  Start(zip, c);
  CallerRun run{&c.in, c.flushAtEnd};
  EXPECT_EQ(Z_STREAM_END, run.Drive(zip)) << c.what;
  return run;
}

TEST(DZip, CopyMidStreamOutlivesTheOriginalAndEndsAlike) {
  const int64_t live = MKLiveAllocations();
  for (const CopyCase& c : CopyCases()) {
    const CallerRun whole = Uncopied(c);
    for (size_t at : {size_t{1}, size_t{40}, size_t{300}}) {
      DZip* original = new DZip;
      Start(*original, c);
      CallerRun run{&c.in, c.flushAtEnd};
      ASSERT_EQ(Z_OK, run.Drive(*original, at)) << c.what << at;
      DZip constructed(*original);
      DZip assigned;
      assigned.InitDecompress(15);  // a running stream of its own, ended by the assignment
      assigned = *original;
      EXPECT_EQ(&constructed, constructed.stream.opaque);
      delete original;  // the copies own nothing of it

      CallerRun fromConstructed = run, fromAssigned = run;
      EXPECT_EQ(Z_STREAM_END, fromConstructed.Drive(constructed)) << c.what << at;
      EXPECT_EQ(Z_STREAM_END, fromAssigned.Drive(assigned)) << c.what << at;
      EXPECT_EQ(whole.driver.out, fromConstructed.driver.out) << c.what << at;
      EXPECT_EQ(whole.driver.out, fromAssigned.driver.out) << c.what << at;
    }
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

// Copies made under every limit: one without memory is unusable, ends nothing of the
// original and is mended by assigning a working object; one with it ends as the original.
TEST(DZip, CopyWithoutMemoryIsUnusableAndEndsNothing) {
  const int64_t live = MKLiveAllocations();
  for (const CopyCase& c : CopyCases()) {
    SCOPED_TRACE(c.what);
    const CallerRun whole = Uncopied(c);
    SweepAllocations(Z_STREAM_END, Z_STREAM_ERROR, [&](const Limited& limited) {
      DZip original;
      Start(original, c);
      CallerRun run{&c.in, c.flushAtEnd};
      EXPECT_EQ(Z_OK, run.Drive(original, 40));
      std::optional<DZip> constructed;
      DZip assigned;
      limited([&] { constructed.emplace(original); });
      limited([&] { assigned = original; });
      DZip* copy = &*constructed;
      EXPECT_EQ(copy->CopyFailed(), assigned.CopyFailed());
      if (copy->CopyFailed()) {
        for (DZip* failed : {copy, &assigned}) {
          EXPECT_FALSE(failed->IsInited());
          EXPECT_EQ(Z_STREAM_ERROR, failed->Procceed(Z_FINISH));
          EXPECT_EQ(Z_STREAM_ERROR, failed->Compress(Z_FINISH));
          EXPECT_EQ(Z_STREAM_ERROR, failed->Decompress(Z_FINISH));
          EXPECT_EQ(Z_STREAM_ERROR, failed->DecompressSync());
          EXPECT_EQ(Z_STREAM_ERROR, failed->InitDecompress(15));
          EXPECT_EQ(Z_STREAM_ERROR, failed->InitCompress(6, Z_DEFLATED, 15, 9, 0));
          failed->Reset();
          failed->End();
        }
        constructed.reset();
        // The original's state is untouched: it ends as an uncopied run.
        EXPECT_EQ(Z_STREAM_END, run.Drive(original));
        EXPECT_EQ(whole.driver.out, run.driver.out);
        // Assigning a working object makes the failed one usable again.
        assigned = DZip();
        EXPECT_FALSE(assigned.CopyFailed());
        EXPECT_EQ(Z_OK, assigned.InitDecompress(15));
        return Z_STREAM_ERROR;
      }
      CallerRun fromCopy = run, fromAssigned = run;
      const int32_t r = fromCopy.Drive(*copy);
      EXPECT_EQ(r, fromAssigned.Drive(assigned));
      EXPECT_EQ(whole.driver.out, fromCopy.driver.out);
      EXPECT_EQ(whole.driver.out, fromAssigned.driver.out);
      return r;
    });
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
