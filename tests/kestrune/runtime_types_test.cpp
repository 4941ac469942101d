// The small runtime types: DString, DFrameBuffer, DCallback, the facility registry, the
// version record and the default DSIO::CopyFrom.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pdfcodecs/kestrune.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

using namespace pdfcodecs;
using namespace pdfcodecs_test;

namespace {

// Exercises the small runtime types through their visible results: returned codes, bytes and the
// count of live blocks. Ownership and failure are the common thread: strings copy their bytes, a
// frame buffer keeps its old pixels when a new Create fails, and stream copying hands a read or
// write failure to its caller. Some tests change state shared by the process, namely the
// allocation limit and the facility registry; the limit ends with its scope, and the registry
// entries are removed by hand.
TEST(RuntimeString, CopiesAreDeep) {
  const int64_t live = MKLiveAllocations();
  {
    DString original("first");
    DString copy(original);
    DString assigned;
    assigned = original;
    EXPECT_STREQ("first", copy.c_str());
    EXPECT_STREQ("first", assigned.c_str());
    EXPECT_NE(original.c_str(), copy.c_str());
    EXPECT_NE(original.c_str(), assigned.c_str());
    ASSERT_TRUE(original.Assign("second"));
    EXPECT_STREQ("first", copy.c_str());
    EXPECT_STREQ("first", assigned.c_str());
    EXPECT_EQ(5u, copy.Length());

    assigned = assigned;
    EXPECT_STREQ("first", assigned.c_str());
    // The source lies inside the buffer being replaced, so its bytes must be taken over before
    // that buffer is freed or overwritten; "first" from offset 1 becomes "irst".
    ASSERT_TRUE(assigned.Assign(assigned.c_str() + 1));  // from its own bytes
    EXPECT_STREQ("irst", assigned.c_str());
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(RuntimeString, KeepsEmbeddedZerosAndEmptiness) {
  DString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ("", s.c_str());
  ASSERT_TRUE(s.Assign("a\0b", 3));
  EXPECT_EQ(3u, s.Length());
  // Four bytes are compared for a length of three, so the terminating zero after b is checked too.
  EXPECT_EQ(0, std::memcmp("a\0b", s.c_str(), 4));
  DString copy(s);
  EXPECT_EQ(0, std::memcmp("a\0b", copy.c_str(), 4));
  ASSERT_TRUE(s.Assign(nullptr));
  EXPECT_TRUE(s.IsEmpty());
  DString none(nullptr);
  EXPECT_STREQ("", none.c_str());
}

TEST(RuntimeString, FailedAllocationLeavesItEmpty) {
  const int64_t live = MKLiveAllocations();
  {
    DString s("before");
    ScopedAllocLimit none(0);
    // A failed Assign does not keep "before": the string ends up empty, and c_str still gives a
    // valid empty string.
    EXPECT_FALSE(s.Assign("after"));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ("", s.c_str());
    DString copy(DString{});
    EXPECT_TRUE(copy.IsEmpty());
  }
  EXPECT_EQ(live, MKLiveAllocations());
}

TEST(RuntimeCallback, DefaultTickIsHarmless) {
  DCallback callback;
  EXPECT_EQ(0, callback.Tick(3));
}

TEST(FrameBuffer, RowsArePaddedToFourBytes) {
  struct Shape {
    uint32_t width, bpp, stride;
  };
  // A stride is the row's bits rounded up to whole 4-byte units: 33 pixels of 1 bit need 5 bytes
  // and take 8, and 5 pixels of 24 bits need 15 and take 16.
  const Shape shapes[] = {{1, 1, 4}, {32, 1, 4}, {33, 1, 8}, {3, 8, 4}, {5, 24, 16}, {2, 32, 8}};
  for (const Shape& s : shapes) {
    DFrameBuffer fb;
    ASSERT_EQ(kOk, fb.Create(s.width, 3, s.bpp)) << s.width << "x" << s.bpp;
    EXPECT_EQ(s.stride, fb.stride) << s.width << "x" << s.bpp;
    EXPECT_EQ(s.width, fb.width);
    EXPECT_EQ(s.bpp, fb.bitsPerPixel);
    for (uint32_t i = 0; i < 3 * s.stride; ++i) ASSERT_EQ(0, fb.pixels[i]);
  }
}

TEST(FrameBuffer, LockRowChecksBounds) {
  DFrameBuffer fb;
  DBitsData bits{};
  int32_t status = kOk;
  EXPECT_EQ(nullptr, fb.LockRow(0, kLockWrite, &bits, &status));  // nothing created yet
  EXPECT_EQ(kErrArgument, status);

  ASSERT_EQ(kOk, fb.Create(10, 4, 8));
  for (int32_t row : {-1, 4, 1000, INT32_MIN}) {
    status = kOk;
    EXPECT_EQ(nullptr, fb.LockRow(row, kLockWrite, &bits, &status)) << row;
    EXPECT_EQ(kErrArgument, status) << row;
  }
  EXPECT_EQ(nullptr, fb.LockRow(0, kLockWrite, nullptr, &status));
  // The row is out of range too, so the failure path must not write through the null status
  // pointer.
  EXPECT_EQ(nullptr, fb.LockRow(9, kLockWrite, &bits, nullptr));  // no status wanted

  for (int32_t row = 0; row < 4; ++row) {
    unsigned char* p = fb.LockRow(row, kLockWrite, &bits, &status);
    ASSERT_EQ(fb.pixels + row * fb.stride, p);
    EXPECT_EQ(kOk, status);
    EXPECT_EQ(row, bits.row);
    EXPECT_EQ(kLockWrite, bits.mode);
    // Ten 8-bit pixels give a stride of 12, and the lock covers the two padding bytes as well.
    EXPECT_EQ(12u, bits.byteCount);
    EXPECT_EQ(p, bits.bits);
    std::memset(p, row + 1, bits.byteCount);
    EXPECT_EQ(kOk, fb.UnlockRow(&bits));
    EXPECT_EQ(nullptr, bits.bits);
  }
  // Byte 47 is the last padding byte of row 3, which was filled with row + 1 = 4.
  EXPECT_EQ(4, fb.pixels[3 * 12 + 11]);
  EXPECT_EQ(kOk, fb.SetDirectAccess(1));
  EXPECT_EQ(1, fb.directAccess);
  ASSERT_NE(nullptr, fb.LockRow(1, kLockRead, &bits, &status));
  EXPECT_EQ(kOk, fb.ReleaseRow(&bits));
  EXPECT_EQ(nullptr, bits.bits);
}

TEST(FrameBuffer, CreateFailuresKeepThePreviousPixels) {
  DFrameBuffer fb;
  ASSERT_EQ(kOk, fb.Create(4, 2, 8));
  fb.pixels[0] = 42;
  EXPECT_EQ(kErrArgument, fb.Create(4, 2, 0));
  EXPECT_EQ(kErrArgument, fb.Create(4, 2, 65));
  // This shape would need about 2^66 bytes, more than 64 bits can count, so it has to be refused
  // by a check and not by a failed allocation.
  EXPECT_EQ(kErrLimits, fb.Create(UINT32_MAX, UINT32_MAX, 32));
  {
    ScopedAllocLimit none(0);
    EXPECT_EQ(kErrNoMemory, fb.Create(8, 8, 8));
  }
  // Width and pixels still describe the 4 by 2 buffer, so Create must not change them before it
  // holds the new memory.
  EXPECT_EQ(4u, fb.width);
  EXPECT_EQ(42, fb.pixels[0]);
}

TEST(Facilities, RegisterNameAndUnregister) {
  // The library's own facility is registered when it is loaded.
  EXPECT_STREQ("Codecs", FacilityName(kFacilityCodecs));

  EXPECT_EQ(nullptr, FacilityName(200));
  EXPECT_EQ(kOk, RegisterFacilityErrorInfo(200, nullptr, 0, "Tests"));
  EXPECT_STREQ("Tests", FacilityName(200));
  EXPECT_EQ(kOk, RegisterFacilityErrorInfo(200, nullptr, 0, "Renamed"));
  EXPECT_STREQ("Renamed", FacilityName(200));
  EXPECT_EQ(kOk, UnRegisterFacilityErrorInfo(200));
  EXPECT_EQ(nullptr, FacilityName(200));
  EXPECT_EQ(kOk, UnRegisterFacilityErrorInfo(200));  // twice is harmless

  const std::string longName(300, 'n');
  EXPECT_EQ(kOk, RegisterFacilityErrorInfo(201, nullptr, 0, longName.c_str()));
  // The 300-character name is cut to its first 63 characters, not refused.
  EXPECT_EQ(longName.substr(0, 63), FacilityName(201));
  EXPECT_EQ(kOk, RegisterFacilityErrorInfo(202, nullptr, 0, nullptr));
  EXPECT_STREQ("", FacilityName(202));
  UnRegisterFacilityErrorInfo(201);
  UnRegisterFacilityErrorInfo(202);

  EXPECT_EQ(kErrArgument, RegisterFacilityErrorInfo(256, nullptr, 0, "x"));
  EXPECT_EQ(kErrArgument, UnRegisterFacilityErrorInfo(256));
  EXPECT_EQ(nullptr, FacilityName(256));
  EXPECT_STREQ("Codecs", FacilityName(kFacilityCodecs));
}

TEST(OsVersion, DescribesTheRunningKernelAsNt) {
  EXPECT_EQ(2u, os_ver.dwPlatformId);
  EXPECT_NE(1u, os_ver.dwPlatformId);
  EXPECT_EQ(sizeof(OSVERSIONINFOA), os_ver.dwOSVersionInfoSize);
  struct utsname u;
  ASSERT_EQ(0, uname(&u));
  unsigned major = 0, minor = 0;
  // A release such as "5.15.0-generic" gives 5 and 15; the rest is ignored.
  ASSERT_EQ(2, std::sscanf(u.release, "%u.%u", &major, &minor));
  EXPECT_EQ(major, os_ver.dwMajorVersion);
  EXPECT_EQ(minor, os_ver.dwMinorVersion);
  // The search is bounded by the array, so a missing terminator shows up as null and not as a read
  // past its end.
  EXPECT_NE(nullptr, std::memchr(os_ver.szCSDVersion, '\0', sizeof os_ver.szCSDVersion));
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  // 251 does not divide the chunk size of 16384, so chunks start at different values: byte 16384
  // is 69, not 0. A chunk copied twice or out of order would therefore show.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

TEST(DefaultCopyFrom, CopiesFromTheSourcePosition) {
  const Bytes data = Pattern(40000);  // more than one internal chunk
  DSizedMemoryBlock source, target;
  Fill(source, data);
  ASSERT_EQ(5, source.Seek(kSeekSet, 5));
  Fill(target, ToBytes("ab"));
  target.Seek(kSeekEnd, 0);
  // From position 5 the 39990 bytes end at 39995, five short of the end, so the count stops the
  // copy and not the end of the data.
  EXPECT_EQ(39990, target.CopyFrom(&source, 0, 0, 0, 39990));
  Bytes expected = ToBytes("ab");
  expected.insert(expected.end(), data.begin() + 5, data.begin() + 39995);
  EXPECT_EQ(expected, Contents(target));
  EXPECT_EQ(39995, source.GetPosition());
  EXPECT_EQ(0, target.CopyFrom(&source, 0, 0, 0, 0));
}

TEST(DefaultCopyFrom, PassesOnFailures) {
  DSizedMemoryBlock source, target;
  Fill(source, Pattern(100));
  // The failure is the source's: it holds 100 bytes and 101 are asked for. Nothing reaches the
  // target, although 100 bytes could have been read.
  EXPECT_EQ(StreamFailure(kErrEndOfData, 100), target.CopyFrom(&source, 0, 0, 0, 101));
  EXPECT_EQ(kErrArgument, CodeOf(target.CopyFrom(nullptr, 0, 0, 0, 1)));
  EXPECT_EQ(kErrArgument, CodeOf(target.CopyFrom(&source, 0, 0, 0, -1)));
  EXPECT_EQ(0, target.GetSize());

  Fill(source, Pattern(40000));
  FailingStream failing;  // keeps the default CopyFrom
  failing.failWriteAt = 1;
  // Writes count from 0, so the second one fails; the first chunk of 16384 bytes has already been
  // written and stays.
  EXPECT_EQ(kErrStreamIO, CodeOf(failing.CopyFrom(&source, 0, 0, 0, 40000)));
  EXPECT_EQ(2, failing.writes);
  EXPECT_EQ(Bytes(Pattern(16384)), failing.written);
}

TEST(DefaultDsio, SetSizeUnsupportedCollapseNothing) {
  FailingStream plain;
  EXPECT_EQ(kErrUnsupported, CodeOf(plain.SetSize(10)));
  EXPECT_EQ(0, plain.Collapse());
}

}  // namespace
