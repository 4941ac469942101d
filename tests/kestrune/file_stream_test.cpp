// DFileStream over regular files, pipes and a device that refuses writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// The factor 131 is odd, so 256 neighbouring bytes take all values, and the XOR changes the
// sequence from one 256-byte block to the next: byte 1 is 131, byte 257 is 130. A block read from
// the wrong place therefore shows up in a comparison.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131) ^ (i >> 8));
  return b;
}

// A file name in a fresh temporary directory, removed at the end.
class TempFile {
 public:
  TempFile() {
    char dir[] = "/tmp/pdfc-stream-XXXXXX";
    // mkdtemp replaces the X's in `dir` itself, so the array must be writable.
    dir_ = mkdtemp(dir) ? dir : "/tmp";
    path_ = dir_ + "/data.bin";
  }
  ~TempFile() {
    // The file goes first, since rmdir removes empty directories only.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string dir_, path_;
};

// Writes `data` in pieces of varying size, some larger than the stream's buffer.
void WriteInPieces(DFileStream& s, const Bytes& data) {
  // One round adds up to 139643 bytes, so 200000 bytes enter a second round, while 100 bytes go
  // out as 1, 7 and 92.
  const size_t pieces[] = {1, 7, 70000, 4096, 65536, 3};
  size_t at = 0;
  for (size_t i = 0; at < data.size(); ++i) {
    const size_t n = std::min(data.size() - at, pieces[i % 6]);
    // A failed ASSERT leaves this helper, not the calling test, which goes on to its own checks.
    ASSERT_EQ(static_cast<int64_t>(n), s.Write(data.data() + at, static_cast<int32_t>(n)));
    at += n;
  }
}

// Stops at the first read that does not deliver in full and returns what came before it, so a
// shortfall shows as a size difference. `chunk` must be above 0, or the loop would not advance.
Bytes ReadWhole(DFileStream& s, size_t total, int32_t chunk) {
  Bytes got(total);
  size_t at = 0;
  while (at < total) {
    // The last request is cut to what is left, because a read past the end takes nothing.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(chunk, total - at));
    if (s.Read(got.data() + at, n) != n) break;
    at += static_cast<size_t>(n);
  }
  got.resize(at);
  return got;
}

TEST(FileStream, RegularFileRoundTripWithSeeks) {
  TempFile file;
  const Bytes data = Pattern(200000);
  {
    DFileStream out;
    ASSERT_EQ(kOk, out.Open(file.path(), DFileStream::kWrite));
    EXPECT_TRUE(out.IsSeekable());
    WriteInPieces(out, data);
    EXPECT_EQ(200000, out.GetPosition());
    EXPECT_EQ(200000, out.GetSize());
    // Closing explicitly checks that the buffered bytes reached the file before it is opened again
    // for reading.
    ASSERT_EQ(kOk, out.Close());
  }
  DFileStream in;
  ASSERT_EQ(kOk, in.Open(file.path(), DFileStream::kRead));
  EXPECT_EQ(200000, in.GetSize());
  EXPECT_EQ(data, ReadWhole(in, data.size(), 16384));

  uint8_t b[4];
  ASSERT_EQ(1000, in.Seek(kSeekSet, 1000));
  ASSERT_EQ(4, in.Read(b, 4));
  EXPECT_EQ(Bytes(data.begin() + 1000, data.begin() + 1004), Bytes(b, b + 4));
  EXPECT_EQ(1004, in.GetPosition());
  // The read ended at 1004, so going back 8 lands on 996.
  ASSERT_EQ(996, in.Seek(kSeekCur, -8));
  ASSERT_EQ(4, in.Read(b, 4));
  EXPECT_EQ(Bytes(data.begin() + 996, data.begin() + 1000), Bytes(b, b + 4));
  ASSERT_EQ(199990, in.Seek(kSeekEnd, -10));
  ASSERT_EQ(4, in.Read(b, 4));
  EXPECT_EQ(Bytes(data.begin() + 199990, data.begin() + 199994), Bytes(b, b + 4));

  // A negative target, a sum that overflows and an unknown origin are refused, and the position
  // stays at 199994, where the last read ended.
  EXPECT_EQ(kErrArgument, CodeOf(in.Seek(kSeekSet, -1)));
  EXPECT_EQ(kErrArgument, CodeOf(in.Seek(kSeekCur, INT64_MAX)));
  EXPECT_EQ(kErrArgument, CodeOf(in.Seek(7, 0)));
  EXPECT_EQ(199994, in.GetPosition());
}

TEST(FileStream, ShortReadOfAFileReadsNothing) {
  TempFile file;
  const Bytes data = Pattern(100);
  {
    DFileStream out;
    ASSERT_EQ(kOk, out.Open(file.path(), DFileStream::kWrite));
    WriteInPieces(out, data);
    ASSERT_EQ(kOk, out.Close());
  }
  DFileStream in;
  ASSERT_EQ(kOk, in.Open(file.path(), DFileStream::kRead));
  uint8_t buf[200];
  ASSERT_EQ(10, in.Read(buf, 10));  // part of the file now sits in the buffer
  ASSERT_EQ(97, in.Seek(kSeekSet, 97));
  // The failure value carries the number of bytes still left: at 97 of 100 that is 3. The position
  // does not move, so asking for exactly 3 then works.
  EXPECT_EQ(StreamFailure(kErrEndOfData, 3), in.Read(buf, 10));
  EXPECT_EQ(97, in.GetPosition());
  ASSERT_EQ(3, in.Read(buf, 3));
  EXPECT_EQ(Bytes(data.end() - 3, data.end()), Bytes(buf, buf + 3));
  EXPECT_EQ(StreamFailure(kErrEndOfData, 0), in.Read(buf, 1));

  ASSERT_EQ(0, in.Seek(kSeekSet, 0));
  EXPECT_EQ(StreamFailure(kErrEndOfData, 100), in.Read(buf, 200));
  EXPECT_EQ(0, in.GetPosition());
}

// The contents go from abcdef to abXYef, then abXYefg, and are cut to abXYe. Overwriting in the
// middle leaves the size at 6.
TEST(FileStream, WriteStreamSeeksBackAndResizes) {
  TempFile file;
  DFileStream out;
  ASSERT_EQ(kOk, out.Open(file.path(), DFileStream::kWrite));
  ASSERT_EQ(6, out.Write("abcdef", 6));
  ASSERT_EQ(2, out.Seek(kSeekSet, 2));
  ASSERT_EQ(2, out.Write("XY", 2));
  EXPECT_EQ(6, out.GetSize());
  ASSERT_EQ(6, out.Seek(kSeekEnd, 0));
  ASSERT_EQ(1, out.Write("g", 1));
  EXPECT_EQ(5, out.SetSize(5));
  uint8_t c;
  // Each stream goes one way: reading a write stream fails as a bad argument, as does writing a
  // read stream below.
  EXPECT_EQ(kErrArgument, CodeOf(out.Read(&c, 1)));
  ASSERT_EQ(kOk, out.Close());

  DFileStream in;
  ASSERT_EQ(kOk, in.Open(file.path(), DFileStream::kRead));
  EXPECT_EQ("abXYe", ToString(ReadWhole(in, 5, 5)));
  EXPECT_EQ(kErrArgument, CodeOf(in.Write("x", 1)));
}

TEST(FileStream, OpenFailuresAndClosedStreams) {
  DFileStream s;
  EXPECT_TRUE(Failed(s.Open("/nonexistent-dir/none", DFileStream::kRead)));
  EXPECT_TRUE(Failed(s.Open("/nonexistent-dir/none", DFileStream::kWrite)));
  uint8_t c;
  // The failed opens leave the stream closed. Its calls then return negative values, while Close
  // still succeeds.
  EXPECT_LT(s.Read(&c, 1), 0);
  EXPECT_LT(s.Write(&c, 1), 0);
  EXPECT_LT(s.Seek(kSeekSet, 0), 0);
  EXPECT_LT(s.GetSize(), 0);
  EXPECT_EQ(kOk, s.Close());
}

TEST(FileStream, ReadsAPipeFrontToBack) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const Bytes data = Pattern(300001);
  // The data is larger than a pipe's usual capacity, so writing it from the reading thread would
  // block forever.
  std::thread writer([&] {
    size_t at = 0;
    while (at < data.size()) {  // uneven pieces, so reads meet partly filled pipes
      const size_t n = std::min<size_t>(data.size() - at, 1 + at % 50000);
      // write may take fewer bytes than asked for, so the position advances by what it returned.
      const ssize_t w = write(fds[1], data.data() + at, n);
      if (w <= 0) break;
      at += static_cast<size_t>(w);
    }
    // Closing the write end is what lets the reader see the end of the data.
    close(fds[1]);
  });
  DFileStream in;
  ASSERT_EQ(kOk, in.Attach(fds[0], DFileStream::kRead, true));
  EXPECT_FALSE(in.IsSeekable());
  Bytes got = ReadWhole(in, data.size() - 1, 16384);
  // The last read asks for more than is left: nothing is taken, and the byte stays readable.
  uint8_t tail[2];
  EXPECT_EQ(StreamFailure(kErrEndOfData, 1), in.Read(tail, 2));
  ASSERT_EQ(1, in.Read(tail, 1));
  got.push_back(tail[0]);
  writer.join();
  EXPECT_EQ(data, got);
  EXPECT_EQ(static_cast<int64_t>(data.size()), in.GetPosition());
  // On a pipe, a seek to the current position succeeds because nothing has to move; going back to
  // 0 fails.
  EXPECT_EQ(static_cast<int64_t>(data.size()), in.Seek(kSeekSet, in.GetPosition()));
  EXPECT_TRUE(Failed(CodeOf(in.Seek(kSeekSet, 0))));
  EXPECT_EQ(kOk, in.Close());
}

TEST(FileStream, WritesAPipeFrontToBack) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  Bytes got;
  // Drains the pipe while the stream writes, since 250000 bytes would otherwise fill it. The loop
  // ends when Close shuts the write end, which the stream owns.
  std::thread reader([&] {
    uint8_t buf[8192];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.insert(got.end(), buf, buf + n);
    close(fds[0]);
  });
  const Bytes data = Pattern(250000);
  {
    DFileStream out;
    ASSERT_EQ(kOk, out.Attach(fds[1], DFileStream::kWrite, true));
    EXPECT_FALSE(out.IsSeekable());
    WriteInPieces(out, data);
    EXPECT_EQ(static_cast<int64_t>(data.size()), out.GetPosition());
    EXPECT_TRUE(Failed(CodeOf(out.Seek(kSeekSet, 0))));
    EXPECT_EQ(kOk, out.Close());
  }
  // `got` belongs to the reader thread until the join, so it is compared after that.
  reader.join();
  EXPECT_EQ(data, got);
}

TEST(FileStream, FailedWritesAreReported) {
  // Small writes wait in the buffer: Close reports that they could not be written.
  DFileStream small;
  // On Linux, /dev/full opens normally but fails writes with a no-space error.
  ASSERT_EQ(kOk, small.Open("/dev/full", DFileStream::kWrite));
  ASSERT_EQ(10, small.Write("0123456789", 10));
  EXPECT_TRUE(Failed(small.Close()));

  DFileStream flushed;
  ASSERT_EQ(kOk, flushed.Open("/dev/full", DFileStream::kWrite));
  ASSERT_EQ(1, flushed.Write("x", 1));
  EXPECT_TRUE(Failed(flushed.Flush()));

  // A write larger than the buffer goes straight to the descriptor and fails at once.
  DFileStream big;
  ASSERT_EQ(kOk, big.Open("/dev/full", DFileStream::kWrite));
  const Bytes data = Pattern(100000);
  EXPECT_LT(big.Write(data.data(), static_cast<int32_t>(data.size())), 0);
}

TEST(FileStream, AttachWithoutOwnershipLeavesTheDescriptorOpen) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  {
    DFileStream out;
    ASSERT_EQ(kOk, out.Attach(fds[1], DFileStream::kWrite, false));
    ASSERT_EQ(3, out.Write("abc", 3));
  }  // the destructor flushes
  // This write succeeds only if the descriptor is still open. The order abcd also shows that the
  // stream's bytes went out before it, and four bytes fit in the pipe without a reader thread.
  ASSERT_EQ(1, write(fds[1], "d", 1));
  close(fds[1]);
  char buf[8];
  EXPECT_EQ(4, read(fds[0], buf, sizeof buf));
  EXPECT_EQ("abcd", std::string(buf, 4));
  close(fds[0]);
}

}  // namespace
