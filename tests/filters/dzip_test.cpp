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
#include "support/sample_data.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// A caller's run over `in` with small areas; copies of the run go on where it stopped.
struct CallerRun {
  CallerRun(const Bytes* input, int32_t flush) : in(input), flushAtEnd(flush) {}

  const Bytes* in;
  int32_t flushAtEnd;
  size_t pos = 0;
  Bytes out;
  int32_t r = Z_OK;

  // At most `calls` more calls of `zip`, fewer when it stops; the last result.
  int32_t Drive(DZip& zip, size_t calls = SIZE_MAX) {
    constexpr size_t kPiece = 100;
    uint8_t area[kPiece];
    for (; r == Z_OK && calls > 0; --calls) {
      if (zip.GetAvailIn() == 0 && pos < in->size()) {
        const size_t n = in->size() - pos < kPiece ? in->size() - pos : kPiece;
        zip.SetInBuffer(const_cast<uint8_t*>(in->data() + pos), static_cast<uint32_t>(n));
        pos += n;
      }
      zip.SetOutBuffer(area, kPiece);
      r = zip.Procceed(pos == in->size() ? flushAtEnd : Z_NO_FLUSH);
      out.insert(out.end(), area, area + (kPiece - zip.GetAvailOut()));
    }
    return r;
  }
};

// Drives `zip` to the stream end, as a caller of the class does.
int32_t DriveToEnd(DZip& zip, const Bytes& in, Bytes* out, int32_t flushAtEnd) {
  CallerRun run{&in, flushAtEnd};
  run.Drive(zip);
  *out = std::move(run.out);
  return run.r;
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

TEST(DZip, BufferAccessors) {
  DZip zip;
  uint8_t buf[8];
  zip.SetInBuffer(buf, 8);
  zip.SetOutBuffer(buf + 2, 6);
  EXPECT_EQ(buf, zip.stream.next_in);
  EXPECT_EQ(buf + 2, zip.stream.next_out);
  EXPECT_EQ(8u, zip.GetAvailIn());
  EXPECT_EQ(6u, zip.GetAvailOut());
  zip.SetAvailIn(3);
  zip.SetAvailOut(4);
  EXPECT_EQ(3u, zip.GetAvailIn());
  EXPECT_EQ(4u, zip.GetAvailOut());
  EXPECT_EQ(buf, zip.stream.next_in);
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

TEST(DZip, InitialisationUnderAllocationFailure) {
  const int64_t live = MKLiveAllocations();
  for (int64_t n = 0;; ++n) {
    DZip inflater, deflater;
    MKSetAllocLimit(n);
    const int32_t ri = inflater.InitDecompress(15);
    MKSetAllocLimit(n);
    const int32_t rd = deflater.InitCompress(6, Z_DEFLATED, 15, 9, 0);
    MKSetAllocLimit(-1);
    for (int32_t r : {ri, rd}) EXPECT_TRUE(r == Z_OK || r == Z_MEM_ERROR) << n;
    EXPECT_EQ(ri == Z_OK, inflater.IsInited()) << n;
    EXPECT_EQ(rd == Z_OK, deflater.IsInited()) << n;
    inflater.End();
    deflater.End();
    EXPECT_EQ(live, MKLiveAllocations()) << n;
    if (ri == Z_OK && rd == Z_OK) break;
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
      EXPECT_EQ(whole.out, fromConstructed.out) << c.what << at;
      EXPECT_EQ(whole.out, fromAssigned.out) << c.what << at;
    }
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(DZip, CopyWithoutMemoryIsUnusableAndEndsNothing) {
  const int64_t live = MKLiveAllocations();
  for (const CopyCase& c : CopyCases()) {
    const CallerRun whole = Uncopied(c);
    for (int64_t n = 0;; ++n) {
      DZip original;
      Start(original, c);
      CallerRun run{&c.in, c.flushAtEnd};
      ASSERT_EQ(Z_OK, run.Drive(original, 40)) << c.what;
      std::optional<DZip> constructed;
      DZip assigned;
      {
        ScopedAllocLimit limit(n);
        constructed.emplace(original);
        MKSetAllocLimit(n);
        assigned = original;
      }
      DZip* copy = &*constructed;
      EXPECT_EQ(copy->CopyFailed(), assigned.CopyFailed()) << c.what << n;
      if (copy->CopyFailed()) {
        for (DZip* failed : {copy, &assigned}) {
          EXPECT_FALSE(failed->IsInited()) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->Procceed(Z_FINISH)) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->Compress(Z_FINISH)) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->Decompress(Z_FINISH)) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->DecompressSync()) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->InitDecompress(15)) << c.what << n;
          EXPECT_EQ(Z_STREAM_ERROR, failed->InitCompress(6, Z_DEFLATED, 15, 9, 0)) << c.what << n;
          failed->Reset();
          failed->End();
        }
        constructed.reset();
        // The original's state is untouched: it ends as an uncopied run.
        EXPECT_EQ(Z_STREAM_END, run.Drive(original)) << c.what << n;
        EXPECT_EQ(whole.out, run.out) << c.what << n;
        // Assigning a working object makes the failed one usable again.
        assigned = DZip();
        EXPECT_FALSE(assigned.CopyFailed());
        EXPECT_EQ(Z_OK, assigned.InitDecompress(15));
        continue;
      }
      CallerRun fromCopy = run;
      EXPECT_EQ(Z_STREAM_END, fromCopy.Drive(*copy)) << c.what << n;
      EXPECT_EQ(whole.out, fromCopy.out) << c.what << n;
      break;
    }
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

}  // namespace
