// The JFIF decoder's input side over whole streams: any chunking, with and without
// offsets, gives the records and answers of the whole-buffer run; truncation at every byte;
// header mode; two images in one stream; copies that decode on as the original.
#include <gtest/gtest.h>

#include "jfif_test_support.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

using namespace jfif_test;

// Runs JPEG files through the decoder under different ways of feeding and compares the printed
// summaries of what was read. Streams supplies the inputs, and Decode makes a fresh
// DJFIFDecoderState for each run and hands it to Feed, so runs share no decoder state. Tests that
// look at the state afterwards call Feed themselves, while the copy and memory tests drive
// DJFIFDecoder directly, because they need control between two buffers. Flags 0 parse the records
// only, 0x04 decodes the scans as well, and 1 in the low four bits selects header mode.
const char* const kFixtures[] = {
    "gray8x8.jpg",           "gray8x8_q16.jpg",     "color17x9_420_rst.jpg",
    "color17x9_422_opt.jpg", "color33x20_prog.jpg", "rgb17x9_adobe.jpg",
};
const char* const kTestdata[] = {
    "ljt-testorig.jpg",           "ljt-monkey12.jpg",
    "ser-odd-restart.jpg",        "ser-random_bytes_between_segments.jpg",
    "ser-grayscale_app14.jpg",    "ser-ycck-2111.jpg",
    "ser-several_scans.jpg",      "ser-successive_approximation.jpg",
    "ser-12-bit-progressive.jpg",
};

// A fixture goes in even when its read comes back empty, so a missing one trips the emptiness
// check in the chunking test. A file from the test data directory is optional and is dropped when
// empty.
std::vector<std::pair<std::string, Bytes>> Streams() {
  std::vector<std::pair<std::string, Bytes>> all;
  for (const char* f : kFixtures) all.emplace_back(f, ReadFile(FixturePath(f)));
  for (const char* f : kTestdata) {
    Bytes b = ReadFile(std::string(PDFC_TESTDATA_DIR) + "/jpeg/" + f);
    if (!b.empty()) all.emplace_back(f, std::move(b));
  }
  return all;
}

// `limit` cuts the stream to its first bytes. With `offsets` each chunk is announced with its
// position in the stream, otherwise with kJfifNoOffset.
FeedOutcome Decode(const Bytes& data, uint32_t flags, ChunkPlan plan, bool offsets = false,
                   size_t limit = SIZE_MAX) {
  DJFIFDecoderState d;
  d.userFlags = flags;
  return Feed(d, data, plan, offsets, limit);
}

TEST(JfifStream, AnyChunkingGivesTheWholeBufferRecords) {
  for (const auto& [name, data] : Streams()) {
    ASSERT_FALSE(data.empty()) << name;
    for (uint32_t flags : {0u, 0x04u}) {
      const FeedOutcome whole = Decode(data, flags, Whole());
      // Feed leaves kNeedInput out of the results, so a stream with one image gives this single
      // entry however many chunks it took.
      ASSERT_EQ(whole.results, std::vector<int32_t>{kImageComplete}) << name;
      // The table is built anew for each flag value because the Random plans carry a running state
      // that copies of the plan share. Random(7, 7) gives chunks of 1 to 7 bytes, Random(11, 300)
      // chunks of 1 to 300.
      struct Plan {
        const char* what;
        ChunkPlan plan;
        bool offsets;
      } plans[] = {{"bytes", EveryByte(), false},
                   {"bytes+offsets", EveryByte(), true},
                   {"random7", Random(7, 7), false},
                   {"random300+offsets", Random(11, 300), true}};
      for (const Plan& p : plans) {
        const FeedOutcome split = Decode(data, flags, p.plan, p.offsets);
        EXPECT_EQ(split.results, whole.results) << name << " " << p.what << " flags " << flags;
        // The text holds each record's stream offset and length, so a position counted from the
        // start of a chunk instead of the stream would show up here.
        EXPECT_EQ(split.records, whole.records) << name << " " << p.what << " flags " << flags;
        EXPECT_EQ(split.queries, whole.queries) << name << " " << p.what << " flags " << flags;
      }
    }
  }
}

TEST(JfifStream, RecordsOfACjpegFile) {
  const FeedOutcome o = Decode(ReadFile(FixturePath("color17x9_420_rst.jpg")), 0, Whole());
  // SOI, APP0, DQT x2, SOF0, DHT x4, DRI, SOS, then the restart markers (outside a scan in
  // parse-only mode they are records of the other kind), EOI.
  EXPECT_NE(o.records.find("10 m=d8 at=0 L=0\n5 m=e0 at=2 L=16 id=4a46494600 jfif=1"),
            std::string::npos)
      << o.records;
  // Three bytes per component: identifier, sampling factors, quantisation table. 01 22 00 is the
  // first component at 2 x 2, and 02 11 01 and 03 11 01 are the others at 1 x 1, which makes the
  // MCU 16 x 16 pixels.
  EXPECT_NE(o.records.find("P=8 Y=9 X=17 Nf=3 ren=0 c=012200021101031101"), std::string::npos)
      << o.records;
  EXPECT_NE(o.records.find(" Ri=1\n"), std::string::npos) << o.records;
  EXPECT_NE(o.records.find("Ns=3 c=010002110311 Ss=0 Se=63 AhAl=0"), std::string::npos)
      << o.records;
  EXPECT_NE(o.records.find("10 m=d0 at=729"), std::string::npos) << o.records;
  // The first 40 characters end just after "dpi=1x", so the vertical resolution and what follows
  // are not compared. The type is the low six bits of the flags: 0x710 & 0x3F = 16.
  EXPECT_EQ(o.queries.substr(0, 40), "type=16 flags=710 bpc=8 size=17x9 dpi=1x");
}

TEST(JfifStream, RestartMarkersEndingIntervalsAreRestartRecordsInDecodeMode) {
  const Bytes data = ReadFile(FixturePath("color17x9_420_rst.jpg"));
  for (auto plan : {Whole(), EveryByte()}) {
    const FeedOutcome o = Decode(data, 0x04, plan);
    // 17 x 9 in 16 x 16 MCUs: two MCUs, one restart marker between them.
    EXPECT_NE(o.records.find("9 m=d0 at=729"), std::string::npos) << o.records;
    // The marker at offset 729 must change its kind from 10 to 9, not appear under both.
    EXPECT_EQ(o.records.find("10 m=d0"), std::string::npos) << o.records;
  }
}

TEST(JfifStream, TruncationAtEveryByteAsksForInputAndKeepsWhatWasRead) {
  for (const char* f : kFixtures) {
    const Bytes data = ReadFile(FixturePath(f));
    const FeedOutcome whole = Decode(data, 0x04, Whole());
    // n stops one short of the full size, so each cut lacks at least the last byte and neither
    // completion nor failure may be reported. n = 0 covers a decoder that is never given a buffer.
    for (size_t n = 0; n < data.size(); ++n) {
      const FeedOutcome cut = Decode(data, 0x04, Whole(), false, n);
      EXPECT_TRUE(cut.results.empty()) << f << " cut at " << n;
      // Every record but the one under way is read as in the whole stream.
      std::string done = cut.records;
      // Removes the last line, whose record may be half read. The search starts before the closing
      // newline; with a single line rfind gives npos, and npos + 1 wraps to 0, which clears the
      // whole string.
      if (!done.empty()) done.erase(done.rfind('\n', done.size() - 2) + 1);
      EXPECT_EQ(whole.records.compare(0, done.size(), done), 0) << f << " cut at " << n;
    }
  }
}

TEST(JfifStream, HeaderModeStopsAfterFrameHeaderAndApp0) {
  const Bytes data = ReadFile(FixturePath("gray8x8.jpg"));
  for (auto plan : {Whole(), EveryByte()}) {
    DJFIFDecoderState d;
    d.userFlags = 0x31;  // low four bits 1: header mode
    const FeedOutcome o = Feed(d, data, plan);
    EXPECT_EQ(o.results, std::vector<int32_t>{kImageComplete});
    // The frame header is the last record, so nothing behind it was taken in although the whole
    // file was on offer.
    EXPECT_EQ(d.segments.back()->kind, JfifSegmentKind::kFrameHeader);
    EXPECT_EQ(d.width, 8u);
    EXPECT_EQ(d.height, 8u);
    EXPECT_EQ(d.bitsPerChannel, 8u);
    EXPECT_EQ(d.xResolution, 1u);
    EXPECT_EQ(d.frame.componentCount(), 0u);  // nothing is applied in header mode
  }
}

TEST(JfifStream, HeaderModeWithoutApp0RunsToTheEnd) {
  Bytes data = ReadFile(FixturePath("gray8x8.jpg"));
  // Drop the APP0 segment (bytes 2 to 19).
  data.erase(data.begin() + 2, data.begin() + 20);
  DJFIFDecoderState d;
  d.userFlags = 0x01;
  const FeedOutcome o = Feed(d, data, Whole());
  EXPECT_EQ(o.results, std::vector<int32_t>{kImageComplete});
  // A frame header alone does not end header mode: with no APP0 to find, the decoder reads on to
  // the EOI marker before it reports completion.
  EXPECT_EQ(d.segments.back()->kind, JfifSegmentKind::kEndOfImage);
}

TEST(JfifStream, TwoImagesInOneStreamYieldBoth) {
  const Bytes a = ReadFile(FixturePath("gray8x8.jpg"));
  const Bytes b = ReadFile(FixturePath("color33x20_prog.jpg"));
  const Bytes c = ReadFile(FixturePath("rgb17x9_adobe.jpg"));
  for (uint32_t flags : {0u, 0x04u}) {
    for (auto plan : {Whole(), EveryByte()}) {
      // Three images are joined, with the progressive one in the middle. After that one Feed has
      // to hand the unread rest of the buffer back to the decoder before the third image can
      // start.
      const FeedOutcome o = Decode(Cat({a, b, c}), flags, plan);
      EXPECT_EQ(o.results, (std::vector<int32_t>{kImageComplete, kImageComplete, kImageComplete}))
          << flags;
      // Records of all the images stay in one list, so there must be one EOI record (m=d9) for
      // each.
      size_t eoi = 0;
      for (size_t at = o.records.find("m=d9"); at != std::string::npos;
           at = o.records.find("m=d9", at + 1))
        ++eoi;
      EXPECT_EQ(eoi, 3u);
    }
  }
}

TEST(JfifStream, ACopyDecodesOnAsTheOriginal) {
  const Bytes data = ReadFile(FixturePath("color17x9_420_rst.jpg"));
  const FeedOutcome whole = Decode(data, 0x04, Whole());
  // The first split falls between the two bytes of the SOI marker. The split at 25 falls inside
  // the segment that starts at byte 20, behind SOI (2 bytes) and APP0 (18 bytes).
  for (size_t split : {size_t{1}, size_t{25}, size_t{150}, size_t{400}, data.size() - 3}) {
    DJFIFDecoder original;
    original.SetFlags(0x0F, DJFIFDecoder::kDecode);
    // The halves are separate blocks, so the copy cannot read from the first buffer into the
    // second as if they were adjacent.
    Bytes first(data.begin(), data.begin() + split);
    Bytes rest(data.begin() + split, data.end());
    original.SetInputBuffer(first.data(), static_cast<uint32_t>(first.size()), kJfifNoOffset);
    ASSERT_EQ(original.ProcessDecode(), kNeedInput);
    DJFIFDecoder copy;
    copy = original;
    original.Reset();  // the copy owns everything it needs
    EXPECT_EQ(copy.SetInputBuffer(rest.data(), static_cast<uint32_t>(rest.size()), kJfifNoOffset),
              kDone);
    EXPECT_EQ(copy.ProcessDecode(), kImageComplete) << split;
    EXPECT_EQ(copy.WidthImage(), 17u);
    EXPECT_EQ(copy.GetComponentsCount(), 3u);
  }
}

TEST(JfifStream, RunningOutOfMemoryFailsCleanly) {
  const Bytes data = ReadFile(FixturePath("color33x20_prog.jpg"));
  // Each pass allows a different number of allocations, moving the point of failure through the
  // decode. Low values should end in kErrNoMemory; an allowance that suffices ends in
  // kImageComplete.
  for (int64_t n = 0; n < 200; ++n) {
    const int64_t live = MKLiveAllocations();
    {
      DJFIFDecoder d;
      d.SetFlags(0x0F, DJFIFDecoder::kDecode);
      MKSetAllocLimit(n);
      Bytes copy = data;
      int32_t r = d.SetInputBuffer(copy.data(), 40, kJfifNoOffset);
      r = d.ProcessDecode();
      if (r == kNeedInput) {
        // The second buffer is given only if the first 40 bytes were used up without an error. Its
        // offset of 40 is where it begins in the stream.
        d.SetInputBuffer(copy.data() + 40, static_cast<uint32_t>(copy.size() - 40), 40);
        r = d.ProcessDecode();
      }
      MKSetAllocLimit(-1);
      EXPECT_TRUE(r == kImageComplete || r == kErrNoMemory) << n << " " << std::hex << r;
    }
    // Compared after the inner block has destroyed the decoder, so memory still held after a
    // failed decode shows as a higher count.
    EXPECT_EQ(MKLiveAllocations(), live) << n;
  }
}

}  // namespace
}  // namespace pdfcodecs
