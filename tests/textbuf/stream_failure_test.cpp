// A failing stream write ends every writer with the stream's code, and nothing is written
// after it; a work area that cannot be had writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/alloc_limit.h"
#include "support/streams.h"
#include "text_output.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Remembers the size of each write that went through.
class RecordingStream : public FailingStream {
 public:
  // Failed writes add no entry, so in a run without failures sizes[i] is the length of write
  // number i.
  std::vector<int32_t> sizes;
  int64_t Write(const void* buf, int32_t len) override {
    const int64_t r = FailingStream::Write(buf, len);
    if (r >= 0) sizes.push_back(len);
    return r;
  }
};

struct Writer {
  const char* name;
  std::function<int32_t(DBuffer&)> write;
};

const unsigned char kBytes[] = {1, 2, 3, 0xAB};
// These 66 characters in the "%90S." case need 24 spaces of padding, so both padding and converted
// text are written under failure.
const DWideChar kWide[] = u"wide text that is longer than one chunk of sixty-four characters!!";
const std::string kLong(150, 'q');

// Each writer first runs without failures to learn its number of writes and their sizes. It then
// runs once per write on a fresh stream and buffer, with that write failing.
TEST(StreamFailure, EveryWriteOfEveryWriterPropagates) {
  const Writer writers[] = {
      {"bytes", [](DBuffer& b) { return b.Write(kBytes, 4); }},
      {"text", [](DBuffer& b) { return b.Write("abc", -1); }},
      {"repeated", [](DBuffer& b) { return b.Write('x', 130u); }},
      {"line text", [](DBuffer& b) { return b.WriteLn("abc", 2); }},
      {"line bytes", [](DBuffer& b) { return b.WriteLn(kBytes, 4); }},
      {"newline", [](DBuffer& b) { return b.WR_newline(); }},
      {"formatted", [](DBuffer& b) { return b.Writef("a%db%5sc%%%f", 1, "x", 2.5); }},
      {"formatted wide field", [](DBuffer& b) { return b.Writef("%-600d|%0300.1f", 1, 2.0); }},
      {"formatted wide text", [](DBuffer& b) { return b.Writef("%90S.", kWide); }},
      {"formatted line", [](DBuffer& b) { return b.WritefLn("%s=%d", "k", 3); }},
      {"quote", [](DBuffer& b) { return b.QuoteString("a(b)\n\x01z", 7, 1, 1); }},
      {"hex", [](DBuffer& b) { return b.WriteHex(kBytes, 4); }},
      {"hex reversed", [](DBuffer& b) { return b.WriteHexR(kBytes, 4); }},
      {"hex word", [](DBuffer& b) { return b.WriteHexWord(0xBEEF); }},
      {"hex string",
       [](DBuffer& b) { return b.QuoteHexString(const_cast<unsigned char*>(kBytes), 4, 1); }},
      {"unicode", [](DBuffer& b) { return b.WriteAsUnicode(kLong.c_str()); }},
  };
  for (const Writer& w : writers) {
    RecordingStream clean;
    DBuffer cleanBuffer(&clean, 0);
    ASSERT_FALSE(Failed(w.write(cleanBuffer))) << w.name;
    const int64_t writes = clean.writes;
    // With no writes the loop below would never run and the writer would pass untested.
    ASSERT_GT(writes, 0) << w.name;
    for (int64_t k = 0; k < writes; ++k) {
      RecordingStream stream;
      stream.failWriteAt = k;
      DBuffer buffer(&stream, 0);
      EXPECT_EQ(stream.failCode, w.write(buffer)) << w.name << " failing write " << k;
      // The stream counts a call even when it fails, so k good writes and the failing one make k +
      // 1. A larger count means the writer carried on after the error.
      EXPECT_EQ(k + 1, stream.writes) << w.name << " failing write " << k;
      size_t before = 0;
      // Adding the sizes of the first k writes gives the length of the output that must remain:
      // with writes of 1, 2 and 1 bytes and k = 2, the first 3 bytes of the clean output.
      for (int64_t i = 0; i < k; ++i) before += static_cast<size_t>(clean.sizes[i]);
      EXPECT_EQ(Bytes(clean.written.begin(), clean.written.begin() + before), stream.written)
          << w.name << " failing write " << k;
    }
  }
}

TEST(StreamFailure, QuoteStringCloseOnlyAfterACompleteString) {
  RecordingStream stream;
  stream.failWriteAt = 2;  // "(", "ab", then the escape fails
  DBuffer buffer(&stream, 0);
  // The closing parenthesis must be missing from the output, since adding it would make the cut
  // string look complete.
  EXPECT_EQ(stream.failCode, buffer.QuoteString("ab(c", 4, 1, 0));
  EXPECT_EQ("(ab", ToString(stream.written));
}

TEST(StreamFailure, HexWorkAreaThatCannotBeHadWritesNothing) {
  const Writer writers[] = {
      {"hex", [](DBuffer& b) { return b.WriteHex(kBytes, 4); }},
      {"hex reversed", [](DBuffer& b) { return b.WriteHexR(kBytes, 4); }},
      {"hex word", [](DBuffer& b) { return b.WriteHexWord(0x1234); }},
      {"hex dword", [](DBuffer& b) { return b.WriteHexDWord(0x12345678u); }},
      {"hex string",
       [](DBuffer& b) { return b.QuoteHexString(const_cast<unsigned char*>(kBytes), 4, 1); }},
  };
  for (const Writer& w : writers) {
    FailingStream stream;
    DBuffer buffer(&stream, 0);
    // Taken once the stream and buffer exist, so the later comparison shows only what the writer
    // itself left allocated.
    const int64_t live = MKLiveAllocations();
    {
      // The inner block lifts the limit before the checks that follow.
      ScopedAllocLimit none(0);
      EXPECT_EQ(kErrNoMemory, w.write(buffer)) << w.name;
    }
    // Failed calls are counted too, so 0 means the writer did not even try to write.
    EXPECT_EQ(0, stream.writes) << w.name;
    EXPECT_EQ(live, MKLiveAllocations()) << w.name;
  }
}

TEST(StreamFailure, MemoryBufferThatCannotGrowReportsIt) {
  DMemBuffer buffer(0);
  // Declared after the buffer, so construction runs without the limit and only growth is refused.
  ScopedAllocLimit none(0);
  EXPECT_EQ(kErrNoMemory, buffer.Write(kLong.c_str(), -1));
  EXPECT_EQ(kErrNoMemory, buffer.Writef("%s", kLong.c_str()));
  // Neither failed call may leave part of its 150 characters behind.
  EXPECT_EQ(0u, buffer.GetTotalSize());
}

}  // namespace
