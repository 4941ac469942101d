// The writers of DBuffer and DMemBuffer: what each writes, positions and sizes, copies and
// ownership.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/alloc_limit.h"
#include "support/streams.h"
#include "text_output.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// One row of the table below. The callable is a std::function because some rows capture local
// strings, and the expected text is a std::string so that it can hold zero bytes.
struct WriterCase {
  const char* name;
  std::function<int32_t(DBuffer&)> write;
  std::string expected;
};

// A newline, a byte with the high bit set, a zero and a letter: a writer that stopped at the zero
// or treated the bytes as signed would give different text. 0x0A also shows that hex output keeps
// its leading zero.
const unsigned char kBytes[] = {0x0A, 0xFF, 0x00, 0x41};

TEST(Writers, EachWritesItsText) {
  const std::string quoteIn = std::string("a(b)\\c\n", 7);
  // Ten bytes. The two rows that use them differ in the octal flag: with it 0x01 becomes \001 and
  // tab \011, without it both pass through unchanged. Form feed and carriage return come out as \f
  // and \r either way, while 0x7F and the space are never escaped.
  const std::string controls = "\x01\xFF\t\b\x7F\x1F\x20\x80\x0C\x0D";
  // A text length of -1 means up to the terminating zero for Write and WriteLn, but QuoteString
  // takes it as empty. QuoteString's last two arguments turn on the parentheses and the octal
  // escapes. Null input is no error in these rows: the call succeeds and writes at most its fixed
  // parts, such as "()" or "FEFF".
  const WriterCase cases[] = {
      {"bytes", [](DBuffer& b) { return b.Write(kBytes, 4); }, std::string("\x0A\xFF\x00\x41", 4)},
      {"bytes null",
       [](DBuffer& b) { return b.Write(static_cast<const unsigned char*>(nullptr), 4); }, ""},
      {"text len", [](DBuffer& b) { return b.Write("abcdef", 3); }, "abc"},
      {"text strlen", [](DBuffer& b) { return b.Write("abcdef", -1); }, "abcdef"},
      {"text null", [](DBuffer& b) { return b.Write(static_cast<const char*>(nullptr), -1); }, ""},
      {"text null len", [](DBuffer& b) { return b.Write(static_cast<const char*>(nullptr), 5); },
       ""},
      {"char 0", [](DBuffer& b) { return b.Write('x', 0u); }, ""},
      {"char 200", [](DBuffer& b) { return b.Write('x', 200u); }, std::string(200, 'x')},
      {"line text", [](DBuffer& b) { return b.WriteLn("ab", -1); }, "ab\n"},
      {"line bytes", [](DBuffer& b) { return b.WriteLn(kBytes, 3); },
       std::string("\x0A\xFF\x00\n", 4)},
      {"newline", [](DBuffer& b) { return b.WR_newline(); }, "\n"},
      {"formatted line", [](DBuffer& b) { return b.WritefLn("%d|%s", 12, "x"); }, "12|x\n"},
      {"quote parens", [&](DBuffer& b) { return b.QuoteString(quoteIn.data(), 7, 1, 0); },
       "(a\\(b\\)\\\\c\\n)"},
      {"quote octal", [](DBuffer& b) { return b.QuoteString("\x01\xFF", 2, 0, 1); }, "\\001\\377"},
      {"quote raw", [](DBuffer& b) { return b.QuoteString("\x01\xFF", 2, 0, 0); }, "\x01\xFF"},
      {"quote controls octal", [&](DBuffer& b) { return b.QuoteString(controls.data(), 10, 1, 1); },
       "(\\001\\377\\011\\010\x7F\\037 \\200\\f\\r)"},
      {"quote controls raw", [&](DBuffer& b) { return b.QuoteString(controls.data(), 10, 0, 0); },
       "\x01\xFF\t\b\x7F\x1F \x80\\f\\r"},
      {"quote negative length", [](DBuffer& b) { return b.QuoteString("abc", -1, 1, 1); }, "()"},
      {"quote null", [](DBuffer& b) { return b.QuoteString(nullptr, 3, 1, 0); }, "()"},
      {"hex", [](DBuffer& b) { return b.WriteHex(kBytes, 4); }, "0AFF0041"},
      {"hex reversed", [](DBuffer& b) { return b.WriteHexR(kBytes, 4); }, "4100FF0A"},
      {"hex null", [](DBuffer& b) { return b.WriteHex(nullptr, 4); }, ""},
      {"hex empty", [](DBuffer& b) { return b.WriteHexR(kBytes, 0); }, ""},
      {"hex word", [](DBuffer& b) { return b.WriteHexWord(0x1234); }, "1234"},
      {"hex dword", [](DBuffer& b) { return b.WriteHexDWord(0xABCDEF01u); }, "ABCDEF01"},
      {"hex dword small", [](DBuffer& b) { return b.WriteHexDWord(0xAu); }, "0000000A"},
      {"hex string",
       [](DBuffer& b) {
         unsigned char d[] = {0x0A, 0xFF};
         return b.QuoteHexString(d, 2, 1);
       },
       "<0AFF>"},
      {"hex string bare",
       [](DBuffer& b) {
         unsigned char d[] = {0x0A, 0xFF};
         // The last argument only decides on the angle brackets; the digits are the same as in the
         // row before.
         return b.QuoteHexString(d, 2, 0);
       },
       "0AFF"},
      {"hex string empty", [](DBuffer& b) { return b.QuoteHexString(nullptr, 0, 1); }, "<>"},
      {"unicode", [](DBuffer& b) { return b.WriteAsUnicode("Ab"); }, "FEFF00410062"},
      {"unicode high byte", [](DBuffer& b) { return b.WriteAsUnicode("\xE9"); }, "FEFF00E9"},
      {"unicode null", [](DBuffer& b) { return b.WriteAsUnicode(nullptr); }, "FEFF"},
  };
  for (const WriterCase& c : cases) {
    // A new buffer for each row, so that no text carries over from the row before.
    DMemBuffer buffer(0);
    EXPECT_EQ(kOk, c.write(buffer)) << c.name;
    EXPECT_EQ(c.expected, Written(buffer)) << c.name;
  }
}

// Long inputs give what their bytes give one at a time, whatever the chunking inside.
TEST(Writers, LongInputsMatchTheirBytesOneByOne) {
  std::string text;
  // The values run from 1 to 255: i = 1 gives 8, i = 255 gives 1. As 7 and 255 share no factor,
  // 255 steps in a row meet each value once, so 1000 steps cover them all. A zero would end the
  // text early for WriteAsUnicode, which is given no length.
  for (int i = 1; i <= 1000; ++i) text += static_cast<char>(i * 7 % 255 + 1);  // no zero byte
  std::string quoted = "(", hex, unicode = "FEFF";
  for (char c : text) {
    DMemBuffer q(0), h(0), u(0);
    // Quoted without parentheses, since a pair around each character would not match the single
    // pair of the long call; they are added around the joined text instead.
    q.QuoteString(&c, 1, 0, 1);
    h.WriteHex(reinterpret_cast<const unsigned char*>(&c), 1);
    const char one[2] = {c, 0};
    u.WriteAsUnicode(one);
    quoted += Written(q);
    hex += Written(h);
    // Each call begins with its own FEFF. Those four digits are cut off here because the joined
    // text already starts with one.
    unicode += Written(u).substr(4);
  }
  quoted += ")";

  DMemBuffer a(0), b(0), c(0);
  ASSERT_EQ(kOk, a.QuoteString(text.data(), static_cast<int32_t>(text.size()), 1, 1));
  EXPECT_EQ(quoted, Written(a));
  ASSERT_EQ(kOk, b.WriteHex(reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<uint32_t>(text.size())));
  EXPECT_EQ(hex, Written(b));
  ASSERT_EQ(kOk, c.WriteAsUnicode(text.c_str()));
  EXPECT_EQ(unicode, Written(c));
}

TEST(Writers, RepeatedCharactersGoInPiecesOf64) {
  FailingStream stream;
  // The 0 leaves ownership with the test: the stream is a local variable and must not be deleted
  // by the buffer.
  DBuffer buffer(&stream, 0);
  ASSERT_EQ(kOk, buffer.Write('x', 200u));
  EXPECT_EQ(std::string(200, 'x'), ToString(stream.written));
  EXPECT_EQ(4, stream.writes);  // 64 + 64 + 64 + 8
}

TEST(Writers, FormattedWritersReturnCountOrZero) {
  DMemBuffer buffer(0);
  // Writef returns the number of characters, here the five of "123-x", whereas WritefLn returns a
  // status and does not count.
  EXPECT_EQ(5, buffer.Writef("%d-%s", 123, "x"));
  EXPECT_EQ(kOk, buffer.WritefLn("%d", 4));
  EXPECT_EQ(0, buffer.Writef(""));
  EXPECT_EQ("123-x4\n", Written(buffer));
}

TEST(Positions, PositionSizeAndSeeking) {
  DMemBuffer buffer;
  ASSERT_EQ(kOk, buffer.Write("0123456789", -1));
  EXPECT_EQ(10u, buffer.GetPos());
  EXPECT_EQ(10u, buffer.GetTotalSize());
  EXPECT_EQ(kOk, buffer.SetPos(4));
  EXPECT_EQ(4u, buffer.GetPos());
  // Writing inside the text overwrites and does not insert: "45" is replaced and the size stays
  // 10.
  EXPECT_EQ(kOk, buffer.Write("ab", 2));
  EXPECT_EQ("0123ab6789", Written(buffer));
  EXPECT_EQ(kOk, buffer.SetPos(1000));  // beyond the end: at the end
  EXPECT_EQ(10u, buffer.GetPos());
  EXPECT_EQ(kOk, buffer.SetPos(3));
  // The size asked for counts from the position, not from the start: 3 + 5 = 8 lies within the 10
  // bytes, while 3 + 20 = 23 makes the buffer grow to 23. The position stays at 3 in both cases.
  EXPECT_EQ(kOk, buffer.EnsureSize(5));  // fits
  EXPECT_EQ(10u, buffer.GetTotalSize());
  EXPECT_EQ(kOk, buffer.EnsureSize(20));
  EXPECT_EQ(23u, buffer.GetTotalSize());
  EXPECT_EQ(3u, buffer.GetPos());
  EXPECT_EQ(kOk, buffer.Collapse());
  EXPECT_EQ(kErrUnsupported, buffer.Free());
}

// A stream whose position and size say what a test wants, failing or huge.
class ScriptedStream : public FailingStream {
 public:
  int64_t position = 0;
  int64_t size = 0;
  int64_t collapse = 0;
  // The offset of the latest Seek; -1 until there has been one. The origin passed to Seek is not
  // recorded.
  int64_t seekedTo = -1;
  int64_t GetPosition() override { return position; }
  int64_t GetSize() override { return size; }
  int64_t Seek(int32_t, int64_t offset) override {
    seekedTo = offset;
    return offset;
  }
  int64_t SetSize(int64_t) override { return StreamFailure(kErrNoMemory); }
  int64_t Collapse() override { return collapse; }
};

TEST(Positions, ClampedAndFailedStreamResults) {
  ScriptedStream stream;
  DBuffer buffer(&stream, 0);
  stream.position = StreamFailure(kErrStreamIO);
  // Needs 33 bits, so it does not fit GetTotalSize's result, which must stop at the largest 32-bit
  // value and not drop the top bit. GetPos has no way to return an error and gives 0 for the
  // failed position, but EnsureSize passes the code on.
  stream.size = INT64_C(0x123456789);
  EXPECT_EQ(0u, buffer.GetPos());
  EXPECT_EQ(0xFFFFFFFFu, buffer.GetTotalSize());
  EXPECT_EQ(kErrStreamIO, buffer.EnsureSize(1));
  EXPECT_EQ(kOk, buffer.SetPos(77));
  EXPECT_EQ(77, stream.seekedTo);

  stream.size = StreamFailure(kErrStreamIO);
  EXPECT_EQ(0u, buffer.GetTotalSize());
  EXPECT_EQ(kOk, buffer.SetPos(77));  // size unknown: to the start
  EXPECT_EQ(0, stream.seekedTo);

  // With the position at the end, one more byte needs a size of 9, so EnsureSize has to call
  // SetSize, which fails in this stream.
  stream.position = 8;
  stream.size = 8;
  EXPECT_EQ(kErrNoMemory, buffer.EnsureSize(1));  // the resize's code
  stream.collapse = StreamFailure(kErrUnsupported);
  EXPECT_EQ(kErrUnsupported, buffer.Collapse());
}

TEST(Positions, CopyToAppendsWhatWasWritten) {
  DMemBuffer source, target;
  ASSERT_EQ(kOk, source.Write("hello world", -1));
  // CopyTo takes the bytes before the position, so 5 selects "hello" and leaves out " world". The
  // source's position must be the same afterwards.
  ASSERT_EQ(kOk, source.SetPos(5));
  ASSERT_EQ(kOk, target.Write("> ", -1));
  EXPECT_EQ(kOk, source.CopyTo(&target));
  EXPECT_EQ("> hello", Written(target));
  EXPECT_EQ(5u, source.GetPos());
  EXPECT_EQ(kErrArgument, source.CopyTo(nullptr));

  FailingStream failing;
  // The very first write fails, and CopyTo must return the target stream's own code.
  failing.failWriteAt = 0;
  DBuffer broken(&failing, 0);
  EXPECT_EQ(failing.failCode, source.CopyTo(&broken));
}

// Counts how often streams of this kind were destroyed.
class CountedStream : public FailingStream {
 public:
  // Static, so that the count can be read after the streams are gone. Tests that compare it set it
  // to 0 first.
  static int destroyed;
  ~CountedStream() override { ++destroyed; }
};
int CountedStream::destroyed = 0;

TEST(Ownership, OwnedStreamIsDeletedOnceAcrossCopies) {
  CountedStream::destroyed = 0;
  {
    DBuffer owner(new CountedStream, 1);
    // Copies share the stream but not its ownership, so they must not be used after the owner is
    // gone. Here they are destroyed before it, in reverse order of declaration.
    DBuffer copy(owner);
    DBuffer assigned;
    assigned = owner;
    EXPECT_EQ(owner.stream, copy.stream);
    EXPECT_EQ(0, copy.ownsStream);
    EXPECT_EQ(kOk, copy.Write("x", 1));
    EXPECT_EQ(kOk, assigned.Write("y", 1));
    EXPECT_EQ("xy", ToString(static_cast<CountedStream*>(owner.stream)->written));
  }
  EXPECT_EQ(1, CountedStream::destroyed);
  {
    CountedStream borrowed;
    DBuffer notOwner(&borrowed, 0);
  }
  EXPECT_EQ(2, CountedStream::destroyed);  // only its own destructor
  {
    DBuffer owner(new CountedStream, 1);
    // The old stream is deleted during the assignment, which is why the count is checked before
    // the scope ends.
    owner = DBuffer();  // gives up the owned stream
    EXPECT_EQ(3, CountedStream::destroyed);
  }
}

// A stream stands for an owning buffer and a size for a memory buffer, by conversion.
TEST(Ownership, ConstructorsConvert) {
  // Checked when compiling: marking either constructor explicit would stop the build here.
  static_assert(std::is_convertible<DSIO*, DBuffer>::value, "DBuffer from a stream");
  static_assert(std::is_convertible<uint32_t, DMemBuffer>::value, "DMemBuffer from a size");
  CountedStream::destroyed = 0;
  {
    DBuffer converted = new CountedStream;
    EXPECT_EQ(1, converted.ownsStream);
    EXPECT_EQ(kOk, converted.Write("x", 1));
  }
  EXPECT_EQ(1, CountedStream::destroyed);

  // Takes the buffer by value, so that passing a plain number has to go through the conversion.
  auto writeTo = [](DMemBuffer buffer) {
    EXPECT_EQ(kOk, buffer.Write("sized", -1));
    return Written(buffer);
  };
  EXPECT_EQ("sized", writeTo(16u));
  DMemBuffer sized = 0u;
  EXPECT_EQ(kOk, sized.Write("grows", -1));
  EXPECT_EQ("grows", Written(sized));
}

TEST(Ownership, MemoryBufferCopiesAreDeep) {
  // Compared again after the inner scope, when all three buffers have been destroyed, to show that
  // each block was released.
  const int64_t live = MKLiveAllocations();
  {
    DMemBuffer first(16);
    first.label.Assign("first");
    ASSERT_EQ(kOk, first.Write("abc", -1));
    DMemBuffer second(first);
    // The stream pointer refers to a member of the same object. Copied as it is, it would still
    // point into the first buffer, and writes to the copy would land there, so a copy must point
    // it at its own block.
    EXPECT_EQ(&second.block, second.stream);
    EXPECT_STREQ("first", second.label.c_str());
    // The copy also takes over the position: "def" follows "abc" and does not overwrite it.
    ASSERT_EQ(kOk, second.Write("def", -1));
    EXPECT_EQ("abc", Written(first));
    EXPECT_EQ("abcdef", Written(second));
    DMemBuffer third(0);
    third = second;
    ASSERT_EQ(kOk, third.Write("!", -1));
    EXPECT_EQ("abcdef!", Written(third));
    EXPECT_EQ("abcdef", Written(second));
    EXPECT_EQ(&third.block, third.stream);
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

// Copies made under every limit, by construction and by assignment, then written to:
// without memory the write says so; with it the copy holds the original's bytes and label.
TEST(Ownership, MemoryBufferCopiesUnderEveryAllocationLimit) {
  // Built before any limit applies, so that only the copying and the write after it can run out of
  // memory.
  DMemBuffer first(16);
  first.label.Assign("first");
  ASSERT_EQ(kOk, first.Write("abc", -1));
  for (bool assign : {false, true}) {
    SCOPED_TRACE(assign ? "assigned" : "constructed");
    SweepAllocations(kOk, kErrNoMemory, [&](const Limited& limited) {
      auto writeTo = [](DMemBuffer& copy) {
        EXPECT_EQ(&copy.block, copy.stream);
        // Nothing is returned by the copying itself, so a copy that lacked memory must report it
        // at this first write and not accept "def" as if its text were complete.
        const int32_t r = copy.Write("def", -1);
        if (r == kOk) {
          EXPECT_EQ("abcdef", Written(copy));
          EXPECT_STREQ("first", copy.label.c_str());
        }
        return r;
      };
      // Made anew for each run and outside the limited call, so its own construction does not use
      // up the allowance.
      DMemBuffer target(0);
      return limited([&] {
        if (assign) {
          target = first;
          return writeTo(target);
        }
        DMemBuffer copy(first);
        return writeTo(copy);
      });
    });
  }
  EXPECT_EQ("abc", Written(first));
}

TEST(Ownership, ObjectsLiveInRuntimeMemory) {
  const int64_t live = MKLiveAllocations();
  DBuffer* buffer = new DBuffer(new CountedStream, 1);
  ASSERT_NE(nullptr, buffer);
  // Only one more, for the buffer object: the CountedStream it owns is not included in this count.
  EXPECT_EQ(live + 1, MKLiveAllocations());
  delete buffer;
  EXPECT_EQ(live, MKLiveAllocations());
  DMemBuffer* memory = nullptr;
  {
    // With no allocation allowed, new gives a null pointer and does not throw, so callers have to
    // test the result.
    ScopedAllocLimit none(0);
    memory = new DMemBuffer;
  }
  EXPECT_EQ(nullptr, memory);
}

TEST(Ownership, MemoryBufferWithoutInitialMemoryStillWrites) {
  DMemBuffer* buffer = nullptr;
  {
    // The limit ends with this scope, so the later write can get the memory that the constructor
    // could not.
    ScopedAllocLimit one(1);  // the object, but not its initial block
    buffer = new DMemBuffer(4096);
  }
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(nullptr, buffer->GetBuffer());
  EXPECT_EQ(kOk, buffer->Write("late", -1));
  EXPECT_EQ("late", Written(*buffer));
  delete buffer;
}

TEST(Ownership, BufferWithoutStreamFailsCleanly) {
  DBuffer buffer;
  EXPECT_EQ(kErrArgument, buffer.Write("x", 1));
  EXPECT_EQ(kErrArgument, buffer.Writef("%d", 1));
  EXPECT_EQ(kErrArgument, buffer.QuoteString("x", 1, 1, 0));
  EXPECT_EQ(kErrArgument, buffer.WriteHex(kBytes, 2));
  EXPECT_EQ(kErrArgument, buffer.SetPos(0));
  EXPECT_EQ(kErrArgument, buffer.CopyTo(&buffer));
  EXPECT_EQ(0u, buffer.GetPos());
  EXPECT_EQ(0u, buffer.GetTotalSize());
  // A count of zero succeeds even without a stream, unlike the writes above that have something to
  // write.
  EXPECT_EQ(kOk, buffer.Write('x', 0u));  // nothing to write
}

}  // namespace
