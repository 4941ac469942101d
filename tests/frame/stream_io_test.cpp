// The stream layer: the short-read rule and the source of several pieces.
#include "frame/stream_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Cannot be mistaken for a real answer, since a read's count fits in the int32_t length asked for.
constexpr int64_t kPass = INT64_MAX;  // a scripted answer meaning: behave as a memory stream

// A memory stream that logs its calls ("s<offset>", "r<position>+<len>") and can answer
// chosen reads or seeks (by index) with a fixed result instead.
class ScriptedStream : public DSIO {
 public:
  explicit ScriptedStream(Bytes data) : data_(std::move(data)) {}

  std::vector<int64_t> readAnswers;  // by read index; kPass or absent: a real read
  // Counts seeks from 0, so -1 matches none of them.
  int64_t failSeekAt = -1;
  std::vector<std::string> log;

  int64_t GetPosition() override { return pos_; }
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }
  // The origin argument is ignored and the offset is taken from the start, which is enough for
  // callers that use kSeekSet.
  int64_t Seek(int32_t, int64_t offset) override {
    log.push_back("s" + std::to_string(offset));
    // The call is logged and counted before it fails, and the position stays where it was.
    if (seeks_++ == failSeekAt) return StreamFailure(kErrStreamIO);
    pos_ = offset;
    return pos_;
  }
  int64_t Read(void* buf, int32_t len) override {
    log.push_back("r" + std::to_string(pos_) + "+" + std::to_string(len));
    // Every call uses up an index, also one that fails, so the n-th entry of readAnswers belongs
    // to the n-th call of Read.
    const size_t index = reads_++;
    // A scripted answer leaves both the buffer and the position alone, even when it is a positive
    // count. That is why a case scripted to answer 2 still expects position 0 afterwards.
    if (index < readAnswers.size() && readAnswers[index] != kPass) return readAnswers[index];
    const int64_t left = static_cast<int64_t>(data_.size()) - pos_;
    // A read that asks for too much takes nothing and reports how many bytes are left. With 10
    // bytes, position 7 and an ask of 5, the failure carries 3, which a caller can use to ask
    // again for just those.
    if (len > left) return StreamFailure(kErrEndOfData, static_cast<uint32_t>(left));
    std::copy(data_.begin() + pos_, data_.begin() + pos_ + len, static_cast<uint8_t*>(buf));
    pos_ += len;
    return len;
  }
  int64_t Write(const void*, int32_t) override { return StreamFailure(kErrUnsupported); }

 private:
  Bytes data_;
  int64_t pos_ = 0;
  int64_t seeks_ = 0;
  size_t reads_ = 0;
};

// Values step by 7 and wrap at 256. As 7 is odd, a value comes back only after 256 bytes, so bytes
// taken from a slightly wrong offset don't compare equal.
Bytes Numbered(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}

// The range from..from + n must lie within b; nothing here checks it.
Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<ptrdiff_t>(from),
               b.begin() + static_cast<ptrdiff_t>(from + n));
}

TEST(ReadWhatIsLeft, Table) {
  const Bytes data = Numbered(10, 1);
  // Carries a 3 as an end-of-data failure could, but with another code, so the test notices if the
  // count were used without looking at the code first.
  const int64_t other = StreamFailure(kErrStreamIO, 3);
  struct Case {
    const char* what;
    int64_t position;
    int32_t len;
    std::vector<int64_t> answers;
    int64_t want;  // the result
    Bytes bytes;   // what lands in the buffer
    int64_t endPosition;
  };
  // Where fewer bytes are left, two reads are made: at position 7 an ask of 5 fails with 3 left,
  // then a read of 3 succeeds. If that second read fails as well, the first failure is the result,
  // not the second. A count left of 4 for an ask of 4 brings no retry, and a count of 9 for an ask
  // of 4 is cut to 4.
  const Case cases[] = {
      {"all there", 2, 5, {}, 5, Slice(data, 2, 5), 7},
      {"exactly what is left", 4, 6, {}, 6, Slice(data, 4, 6), 10},
      {"fewer left: those are read", 7, 5, {}, 3, Slice(data, 7, 3), 10},
      {"nothing left", 10, 4, {}, StreamFailure(kErrEndOfData, 0), {}, 10},
      {"another failure passes unchanged", 0, 4, {other}, other, {}, 0},
      {"the second read fails too", 7, 5, {kPass, other}, StreamFailure(kErrEndOfData, 3), {}, 7},
      {"a count left that is not below the ask",
       0,
       4,
       {StreamFailure(kErrEndOfData, 4)},
       StreamFailure(kErrEndOfData, 4),
       {},
       0},
      {"a count handed over short", 0, 4, {2}, 2, {}, 0},
      {"a count above the ask", 0, 4, {9}, 4, {}, 0},
  };
  for (const Case& c : cases) {
    ScriptedStream in(data);
    in.readAnswers = c.answers;
    // Positions the stream without using up a scripted read answer, as seeks and reads are counted
    // apart.
    in.Seek(kSeekSet, c.position);
    // The fill value does not occur in data, so a byte that was never written cannot pass for a
    // delivered one.
    Bytes buf(static_cast<size_t>(c.len), 0xEE);
    const int64_t got = ReadWhatIsLeft(&in, buf.data(), c.len);
    EXPECT_EQ(c.want, got) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(c.bytes, Slice(buf, 0, c.bytes.size())) << c.what;
    }
    EXPECT_EQ(c.endPosition, in.GetPosition()) << c.what;
  }
}

TEST(StreamSource, ReadChunkOrRestGivesTheBytesThereThenEndOfData) {
  const Bytes data = Numbered(20, 3);
  // The 15 bytes there come as fifteen single bytes, as 4 4 4 3, as 6 6 3, or as one chunk of 15
  // when 100 are asked for.
  for (size_t max : {1, 4, 6, 100}) {
    ScriptedStream in(data);
    StreamSource source(&in, 30);  // 25 owed from 5, 15 there
    ASSERT_EQ(kOk, source.Begin(5));
    Bytes got;
    int64_t n;
    Bytes buf(max);
    while ((n = source.ReadChunkOrRest(buf.data(), max)) > 0) {
      ASSERT_LE(static_cast<size_t>(n), max);
      got.insert(got.end(), buf.begin(), buf.begin() + n);
    }
    // The plain code is expected, without the count of bytes left that the stream's own failure
    // carries.
    EXPECT_EQ(kErrEndOfData, n) << "max " << max;
    EXPECT_EQ(Slice(data, 5, 15), got) << "max " << max;
    // The 30 owed at construction less the 15 delivered. The missing bytes stay owed after the
    // failure.
    EXPECT_EQ(15, source.owed()) << "max " << max;
  }
  // The strict read takes nothing from a short stream.
  ScriptedStream in(data);
  StreamSource source(&in, 30);
  Bytes buf(100);
  // The stream holds 20 bytes of the 30 owed. Unlike ReadChunkOrRest, this call does not settle
  // for those 20: what is owed and the stream's position stay as they were.
  EXPECT_EQ(kErrEndOfData, source.ReadChunk(buf.data(), buf.size()));
  EXPECT_EQ(30, source.owed());
  EXPECT_EQ(0, in.GetPosition());
}

// A header in memory, then two ranges of one stream, as a JBIG2 page is fed.
struct PieceLayout {
  const char* what;
  std::vector<SourcePiece> pieces;
  Bytes want;
  // One entry for each stream piece, also an empty one; memory pieces add none.
  std::vector<std::string> seeks;  // in order
};

struct PieceRun {
  // Zero when the pieces ran out, a failure code otherwise.
  int64_t last;  // the result that ended the run
  Bytes all;
  std::vector<size_t> chunkPieces;  // the piece of each chunk
  std::vector<size_t> chunkSizes;
};

// Reads until a result of zero or below, which it keeps in last. The piece is asked for right
// after each chunk, while the source still stands at the piece that chunk came from. The bytes
// delivered before a failure are kept, so callers can check them too.
PieceRun ReadAll(PieceSource& source, size_t max) {
  PieceRun run;
  Bytes buf(max);
  while ((run.last = source.ReadChunk(buf.data(), max)) > 0) {
    run.all.insert(run.all.end(), buf.begin(), buf.begin() + run.last);
    run.chunkPieces.push_back(source.piece());
    run.chunkSizes.push_back(static_cast<size_t>(run.last));
  }
  return run;
}

std::vector<std::string> Seeks(const std::vector<std::string>& log) {
  std::vector<std::string> s;
  for (const auto& e : log)
    if (e[0] == 's') s.push_back(e);
  return s;
}

// Reads past the range a piece owes, if any.
bool ReadsStayInside(const std::vector<std::string>& log, int64_t from, int64_t to, int64_t from2,
                     int64_t to2) {
  // Each read must lie whole in one of the two ranges. An entry "r40+7" covers 40 to 47 and fits
  // 40..100; one that starts inside a range and runs over its end fits neither, which is how
  // reading ahead past a piece is caught.
  for (const auto& e : log) {
    if (e[0] != 'r') continue;
    const size_t plus = e.find('+');
    const int64_t at = std::stoll(e.substr(1, plus - 1)), len = std::stoll(e.substr(plus + 1));
    const bool first = at >= from && at + len <= to, second = at >= from2 && at + len <= to2;
    if (!first && !second) return false;
  }
  return true;
}

// What a piece should deliver when `file` is what its stream holds.
Bytes PieceBytes(const SourcePiece& p, const Bytes& file) {
  // A piece without a stream is a memory piece. For a stream piece a length of zero or below means
  // no bytes, and Slice is not called with it.
  if (!p.in) return p.size ? Bytes(p.data, p.data + p.size) : Bytes();
  return p.length > 0 ? Slice(file, static_cast<size_t>(p.start), static_cast<size_t>(p.length))
                      : Bytes();
}

TEST(PieceSource, PiecesInTurnForEveryChunkSize) {
  const Bytes header = Numbered(13, 0x97);
  const Bytes file = Numbered(500, 5);
  // Built by a function because the stream pieces refer to a particular stream, and every run
  // needs one with an empty log and its position at 0.
  auto layouts = [&](DSIO* in) {
    const Bytes globals = Slice(file, 40, 60), page = Slice(file, 200, 250);
    auto cat = [](std::vector<Bytes> parts) {
      Bytes b;
      for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
      return b;
    };
    return std::vector<PieceLayout>{
        {"header, globals, page",
         {SourcePiece::Memory(header.data(), header.size()), SourcePiece::Stream(in, 40, 60),
          SourcePiece::Stream(in, 200, 250)},
         cat({header, globals, page}),
         {"s40", "s200"}},
        {"page before globals in the stream",
         {SourcePiece::Stream(in, 200, 250), SourcePiece::Stream(in, 40, 60)},
         cat({page, globals}),
         {"s200", "s40"}},
        {"empty pieces are passed, stream pieces still positioned",
         {SourcePiece::Memory(header.data(), 0), SourcePiece::Stream(in, 40, 0),
          SourcePiece::Memory(header.data(), header.size()), SourcePiece::Stream(in, 7, -3),
          SourcePiece::Stream(in, 200, 250), SourcePiece::Memory(nullptr, 0)},
         cat({header, page}),
         {"s40", "s7", "s200"}},
        {"only empty pieces",
         {SourcePiece::Memory(nullptr, 0), SourcePiece::Stream(in, 3, 0)},
         {},
         {"s3"}},
        {"no pieces", {}, {}, {}},
    };
  };
  // The null stream is harmless here: the layouts are counted and none of their pieces is read.
  const size_t layoutCount = layouts(nullptr).size();  // each run gets a fresh stream
  for (size_t l = 0; l < layoutCount; ++l) {
    for (size_t max :
         {size_t{1}, size_t{2}, size_t{7}, size_t{13}, size_t{8192}, size_t{1} << 20}) {
      ScriptedStream in(file);
      const PieceLayout layout = layouts(&in)[l];
      PieceSource source(layout.pieces.data(), layout.pieces.size());
      const PieceRun run = ReadAll(source, max);
      const std::string where = std::string(layout.what) + ", max " + std::to_string(max);
      EXPECT_EQ(0, run.last) << where;
      EXPECT_EQ(layout.want, run.all) << where;
      // The same list for every chunk size: a piece is sought once when it is entered, not again
      // for each chunk.
      EXPECT_EQ(layout.seeks, Seeks(in.log)) << where;
      // These are the ranges of globals and page. The empty stream pieces at 3 and 7 lie outside
      // both, so a read made for one of them fails this check.
      EXPECT_TRUE(ReadsStayInside(in.log, 40, 100, 200, 450)) << where;
      // No chunk spans two pieces: the chunks told to come from a piece hold its bytes.
      std::vector<Bytes> byPiece(layout.pieces.size());
      size_t at = 0;
      for (size_t i = 0; i < run.chunkSizes.size(); ++i) {
        EXPECT_LE(run.chunkSizes[i], max) << where << ", chunk " << i;
        if (i > 0) {
          // Piece numbers may repeat, when one piece fills several chunks, or jump, when empty
          // pieces lie between: in the third layout they go from 2 to 4. They never go back.
          EXPECT_LE(run.chunkPieces[i - 1], run.chunkPieces[i]) << where;
        }
        Bytes& piece = byPiece[run.chunkPieces[i]];
        piece.insert(piece.end(), run.all.begin() + static_cast<ptrdiff_t>(at),
                     run.all.begin() + static_cast<ptrdiff_t>(at + run.chunkSizes[i]));
        // Running offset of the next chunk within run.all, which holds the chunks end to end.
        at += run.chunkSizes[i];
      }
      for (size_t i = 0; i < layout.pieces.size(); ++i) {
        EXPECT_EQ(PieceBytes(layout.pieces[i], file), byPiece[i]) << where << ", piece " << i;
      }
      // A finished source writes nothing, so the null buffer is never touched.
      EXPECT_EQ(0, source.ReadChunk(nullptr, 1)) << where << ": stays finished";
    }
  }
}

TEST(PieceSource, FailuresInTheMiddlePieceEndTheSequence) {
  const Bytes header = Numbered(5, 1), file = Numbered(100, 9);
  struct Case {
    const char* what;
    // Seek 0 is the middle piece's and seek 1 the page's, because the memory header needs none.
    int64_t failSeekAt;
    std::vector<int64_t> readAnswers;
    int64_t middleLength;
    int32_t want;
    Bytes delivered;
  };
  const int64_t io = StreamFailure(kErrStreamIO);
  const Bytes whole = Slice(file, 10, 20);
  Bytes headerAndMiddle = header;
  headerAndMiddle.insert(headerAndMiddle.end(), whole.begin(), whole.end());
  Bytes headerAndFirst = header;
  headerAndFirst.insert(headerAndFirst.end(), whole.begin(), whole.begin() + 8);
  Bytes headerAndThere = header;
  headerAndThere.insert(headerAndThere.end(), file.begin() + 10, file.end());
  // ReadAll asks for 8 bytes at a time, so the middle 20 come as 8 8 4 and a failing second read
  // leaves the header and 8 bytes. When 200 are owed from offset 10 of a 100-byte stream, the 90
  // that exist are still delivered, as eleven chunks of 8 and one of 2, before the end of data is
  // reported.
  const Case cases[] = {
      {"its seek fails", 0, {}, 20, kErrStreamIO, header},
      {"its first read fails", -1, {io}, 20, kErrStreamIO, header},
      {"its second read fails", -1, {kPass, io}, 20, kErrStreamIO, headerAndFirst},
      {"the page's seek fails", 1, {}, 20, kErrStreamIO, headerAndMiddle},
      {"it owes more than the stream holds", -1, {}, 200, kErrEndOfData, headerAndThere},
  };
  for (const Case& c : cases) {
    ScriptedStream in(file);
    in.failSeekAt = c.failSeekAt;
    in.readAnswers = c.readAnswers;
    const SourcePiece pieces[] = {SourcePiece::Memory(header.data(), header.size()),
                                  SourcePiece::Stream(&in, 10, c.middleLength),
                                  SourcePiece::Stream(&in, 60, 30)};
    PieceSource source(pieces);
    const PieceRun run = ReadAll(source, 8);
    EXPECT_EQ(c.want, run.last) << c.what;
    EXPECT_EQ(c.delivered, run.all) << c.what;
    // Copied before the extra call, so the comparison shows whether that call reached the stream
    // again.
    const std::vector<std::string> before = in.log;
    EXPECT_EQ(c.want, source.ReadChunk(nullptr, 8)) << c.what << ": the failure stays";
    EXPECT_EQ(before, in.log) << c.what << ": no stream call after the failure";
    // The source stays at the piece that failed: 2 when the page's seek fails, 1 in the other
    // cases.
    EXPECT_EQ(c.failSeekAt == 1 ? 2u : 1u, source.piece()) << c.what;
  }
}

TEST(PieceSource, FailedReadAtEveryIndex) {
  const Bytes header = Numbered(13, 1), file = Numbered(300, 2);
  const Bytes want = [&] {
    Bytes b = header;
    const Bytes g = Slice(file, 0, 50), p = Slice(file, 100, 150);
    b.insert(b.end(), g.begin(), g.end());
    b.insert(b.end(), p.begin(), p.end());
    return b;
  }();
  // Has no upper bound of its own: it stops at the first index beyond the reads a whole run makes.
  // The two stream pieces take 4 and 10 reads, so index 14 is the first that lets a run finish.
  for (size_t failAt = 0;; ++failAt) {
    ScriptedStream in(file);
    // All reads up to failAt are real ones; the next line then replaces the last entry with the
    // failure.
    in.readAnswers.assign(failAt + 1, kPass);
    in.readAnswers[failAt] = StreamFailure(kErrStreamIO);
    const SourcePiece pieces[] = {SourcePiece::Memory(header.data(), header.size()),
                                  SourcePiece::Stream(&in, 0, 50),
                                  SourcePiece::Stream(&in, 100, 150)};
    PieceSource source(pieces);
    const PieceRun run = ReadAll(source, 16);
    if (run.last == 0) {  // failAt lies beyond the reads made
      EXPECT_EQ(want, run.all);
      // Guards against a loop that ends too early, before failures in the second stream piece have
      // been tried.
      EXPECT_GT(failAt, 5u);
      break;
    }
    EXPECT_EQ(kErrStreamIO, run.last) << "read " << failAt;
    EXPECT_EQ(Slice(want, 0, run.all.size()), run.all) << "read " << failAt;
    // Reads of 16 bytes, and the rest of each piece: 16 16 16 2, then 16 x 9 and 6.
    const size_t before = failAt < 4 ? 16 * failAt : 50 + 16 * (failAt - 4);
    // The header costs no read, so its 13 bytes are there in every run. For failAt 6 the first
    // stream piece is complete and two reads of the second succeeded: 13 + 50 + 32 = 95.
    EXPECT_EQ(header.size() + before, run.all.size()) << "read " << failAt;
  }
}

TEST(PieceSource, SkippingTheRestOfAPiece) {
  const Bytes header = Numbered(10, 1), file = Numbered(100, 2);
  ScriptedStream in(file);
  const SourcePiece pieces[] = {SourcePiece::Memory(header.data(), header.size()),
                                SourcePiece::Stream(&in, 0, 40), SourcePiece::Stream(&in, 50, 5)};
  PieceSource source(pieces);
  Bytes buf(4);
  EXPECT_EQ(4, source.ReadChunk(buf.data(), 4));
  EXPECT_EQ(0u, source.piece());
  // Drops the 6 header bytes not yet read; the next chunk starts at the following piece and not
  // with what was left.
  source.SkipRestOfPiece();
  EXPECT_EQ(4, source.ReadChunk(buf.data(), 4));
  EXPECT_EQ(1u, source.piece());
  EXPECT_EQ(Slice(file, 0, 4), buf);
  source.SkipRestOfPiece();
  EXPECT_EQ(4, source.ReadChunk(buf.data(), 4));
  EXPECT_EQ(2u, source.piece());
  EXPECT_EQ(Slice(file, 50, 4), buf);
  // One byte remains of the piece's 5, and the chunk is short rather than an error.
  EXPECT_EQ(1, source.ReadChunk(buf.data(), 4));
  EXPECT_EQ(0, source.ReadChunk(buf.data(), 4));
  // One read for the second piece and two for the third. The 36 bytes skipped in between are not
  // read just to be thrown away, and the call that returned 0 made no read.
  EXPECT_EQ(3, std::count_if(in.log.begin(), in.log.end(),
                             [](const std::string& e) { return e[0] == 'r'; }));

  // Before the first chunk the whole first piece is skipped, its stream never touched.
  ScriptedStream first(file);
  const SourcePiece two[] = {SourcePiece::Stream(&first, 0, 40),
                             SourcePiece::Memory(header.data(), 3)};
  PieceSource skipped(two);
  skipped.SkipRestOfPiece();
  // Asks for 4 but gets the 3 bytes the memory piece holds.
  EXPECT_EQ(3, skipped.ReadChunk(buf.data(), 4));
  EXPECT_EQ(1u, skipped.piece());
  // Not even a seek: a piece skipped before its first chunk is never positioned, unlike an empty
  // one that is merely passed.
  EXPECT_TRUE(first.log.empty());

  // An ask of zero bytes is an error rather than a result of 0, which would read as the end of the
  // pieces.
  EXPECT_EQ(kErrArgument, skipped.ReadChunk(buf.data(), 0));
}

}  // namespace
