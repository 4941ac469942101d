// The JPX filter functions and JPEG2000_Stream: encoding checked by opj_decompress, every
// failure code, hostile and truncated input, allocation failures.
#include <gtest/gtest.h>

#include <openjpeg.h>

#include "jpeg_test_files.h"
#include "jpx_test_support.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"
#include "support/alloc_limit.h"
#include "support/streams.h"

namespace {

using namespace jpxtest;
using pdfcodecs::DSizedMemoryBlock;

// The samples of a PNM picture made by jpegtest::Picture.
Bytes PixelsOf(const std::string& pnm) {
  return BytesOf(ParsePnm(Bytes(pnm.begin(), pnm.end())));
}

// RGB samples to the B, G, R bytes the codec takes.
Bytes Bgr(const Bytes& rgb) {
  Bytes b(rgb);
  // The bound leaves an incomplete last triple untouched. Swapping twice restores the input, so
  // the same function also turns B, G, R back into R, G, B.
  for (size_t i = 0; i + 2 < b.size(); i += 3) std::swap(b[i], b[i + 2]);
  return b;
}

// The file holds whatever reached the output, also when the result is a failure, and is empty if
// the output has no data.
struct Encoded {
  int32_t result;
  Bytes file;
};

Encoded EncodeJpx(const Bytes& raw, uint32_t w, uint32_t h, unsigned char comps,
                  unsigned char quality) {
  DSizedMemoryBlock in, out;
  in.Create(0, 0);
  // An empty vector may return a null data pointer, so nothing is written for it and the encoder
  // meets an empty stream.
  if (!raw.empty()) in.Write(raw.data(), static_cast<int32_t>(raw.size()));
  out.Create(0, 0);
  Encoded e;
  e.result = pdfcodecs::J2K_Encode(&out, &in, w, h, comps, quality);
  const unsigned char* p = out.GetDataPtr();
  if (p) e.file.assign(p, p + out.GetSize());
  return e;
}

TEST(JpxEncode, LosslessCodestreamsDecodeIdenticallyInOpenJpeg) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_decompress not installed";
  // Odd sizes, a single pixel and a narrow, tall image are included, since wavelet levels split
  // such sizes unevenly.
  const struct {
    uint32_t w, h, comps;
  } cases[] = {{64, 48, 1}, {37, 21, 3}, {1, 1, 3}, {5, 200, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.comps));
    const Bytes rgb = PixelsOf(jpegtest::Picture(c.w, c.h, c.comps));
    // The codec takes colour as B, G, R while the picture and the output of opj_decompress are R,
    // G, B, so only three-component input is swapped. Quality 100 has to be lossless for the exact
    // comparisons below.
    const Encoded e = EncodeJpx(c.comps == 3 ? Bgr(rgb) : rgb, c.w, c.h,
                                static_cast<unsigned char>(c.comps), 100);
    ASSERT_EQ(pdfcodecs::kDone, e.result);
    const Pnm back = OpjDecompress(e.file, ".j2k", c.comps == 1 ? ".pgm" : ".ppm");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(rgb, BytesOf(back));
    // And our own decoder gives back the B, G, R bytes.
    EXPECT_EQ(c.comps == 3 ? Bgr(rgb) : rgb, DecodeJpx(e.file).out);
  }
}

TEST(JpxEncode, QualityLimitsTheCodestreamSize) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_decompress not installed";
  const uint32_t w = 128, h = 96;
  const Bytes rgb = PixelsOf(jpegtest::Picture(w, h, 3));
  for (unsigned char quality : {10, 25, 50}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const Encoded e = EncodeJpx(Bgr(rgb), w, h, 3, quality);
    ASSERT_EQ(pdfcodecs::kDone, e.result);
    // Quality acts as a percentage of the raw size. Here that is 128 * 96 * 3 = 36864 bytes, so
    // quality 10 allows at most 3686.
    EXPECT_LE(e.file.size(), rgb.size() * quality / 100);
    // The lower bound, 80 percent of the limit, shows that the budget is really used: at quality
    // 10 the file must be larger than 2948 bytes.
    EXPECT_GT(e.file.size(), rgb.size() * quality / 100 * 8 / 10);
    const Pnm back = OpjDecompress(e.file, ".j2k", ".ppm");
    ASSERT_TRUE(back.ok());
    double error = 0;
    for (size_t i = 0; i < rgb.size(); ++i) error += std::abs(int(rgb[i]) - int(back.samples[i]));
    // A loose limit on the mean difference per sample: lossy output need not match, but it must
    // still resemble the picture.
    EXPECT_LT(error / rgb.size(), 40.0);
  }
}

TEST(JpxEncode, WritesJp2FilesAndBilevelImages) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_decompress not installed";
  Bytes grey = PixelsOf(jpegtest::Picture(30, 20, 1));
  DSizedMemoryBlock out;
  out.Create(0, 0);
  const Bytes prefix(17, 'p');  // the file starts where the output stands
  out.Write(prefix.data(), 17);
  // Encoding takes its pixels from the buffer argument, so the stream object needs no input
  // stream.
  pdfcodecs::JPEG2000_Stream s(nullptr, &out);
  ASSERT_EQ(pdfcodecs::kDone,
            s.Encode(pdfcodecs::JPEG2000::kFmtJP2, 30, 20, 8, 1, grey.data(), 100));
  // The 17 prefix bytes are left out, because opj_decompress needs a file that begins with its own
  // first byte.
  Bytes file(out.GetDataPtr() + 17, out.GetDataPtr() + out.GetSize());
  out.Seek(0, 17);
  // The base offset of 17 makes the reader look for the format behind the prefix rather than at
  // the start of the stream.
  pdfcodecs::JPEG2000_Stream reader(&out, nullptr, 17);
  EXPECT_EQ(pdfcodecs::JPEG2000::kFmtJP2, reader.GetFormat());
  Pnm back = OpjDecompress(file, ".jp2", ".pgm");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(grey, BytesOf(back));

  Bytes bits(30 * 20);
  // One-bit input is not packed: each pixel takes a whole byte, 600 bytes in all, and 0xFF stands
  // for a set pixel. The decoder returns it as 1.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = grey[i] > 128 ? 0xFF : 0;
  DSizedMemoryBlock out2;
  out2.Create(0, 0);
  pdfcodecs::JPEG2000_Stream s2(nullptr, &out2);
  ASSERT_EQ(pdfcodecs::kDone,
            s2.Encode(pdfcodecs::JPEG2000::kFmtCodestream, 30, 20, 1, 1, bits.data(), 100));
  back =
      OpjDecompress(Bytes(out2.GetDataPtr(), out2.GetDataPtr() + out2.GetSize()), ".j2k", ".pgm");
  ASSERT_TRUE(back.ok());
  for (size_t i = 0; i < bits.size(); ++i) ASSERT_EQ(bits[i] ? 1u : 0u, back.samples[i]) << i;
}

TEST(JpxEncode, RefusesWhatItCannotEncode) {
  unsigned char data[12] = {};
  struct Case {
    // The format is a plain int so that the table can hold values such as -1, which are cast to
    // the enum only at the call.
    int fmt;
    uint32_t w, h, bpp, comps;
    unsigned char* data;
    int32_t expected;
  };
  // Missing pixel data is an argument error. A wrong depth, component count, format or a zero side
  // is a format error, and those rows pass valid data so that nothing else can be the cause.
  const Case cases[] = {
      {1, 2, 2, 8, 1, nullptr, pdfcodecs::kErrArgument},
      {1, 2, 2, 16, 1, data, pdfcodecs::kErrFormat},
      {1, 2, 2, 8, 2, data, pdfcodecs::kErrFormat},
      {1, 2, 2, 8, 4, data, pdfcodecs::kErrFormat},
      {2, 2, 2, 8, 1, data, pdfcodecs::kErrFormat},
      {-1, 2, 2, 8, 1, data, pdfcodecs::kErrFormat},
      {1, 0, 2, 8, 1, data, pdfcodecs::kErrFormat},
      {1, 2, 0, 24, 3, data, pdfcodecs::kErrFormat},
  };
  for (const Case& c : cases) {
    DSizedMemoryBlock out;
    out.Create(0, 0);
    pdfcodecs::JPEG2000_Stream s(nullptr, &out);
    EXPECT_EQ(c.expected, s.Encode(static_cast<pdfcodecs::JPEG2000::JPEG2000_Fmt>(c.fmt), c.w, c.h,
                                   c.bpp, c.comps, c.data, 50));
    // The checks have to come before the first write, so that a refused call leaves the output
    // empty.
    EXPECT_EQ(0, out.GetSize());
  }
}

TEST(JpxEncode, FilterFailsOnShortOrHugeInputAndOnMemory) {
  // 2 x 2 pixels of three components need 12 bytes, and the input is one short.
  EXPECT_EQ(pdfcodecs::kErrEndOfData, EncodeJpx(Bytes(11), 2, 2, 3, 50).result);
  // 65536 * 65536 is 2^32, which becomes 0 in 32 bits. The size must be recognised as too large
  // instead of leading to a tiny buffer.
  EXPECT_EQ(pdfcodecs::kErrNoMemoryF4, EncodeJpx(Bytes(12), 65536, 65536, 3, 50).result);
  const Bytes raw(8 * 8 * 3, 0x40);
  pdfcodecs_test::SweepAllocations(
      pdfcodecs::kDone, pdfcodecs::kErrNoMemoryF4, [&](const pdfcodecs_test::Limited& limited) {
        // The streams are made anew for each run and outside the limited call, so only allocations
        // during the encoding itself are put under the limit.
        DSizedMemoryBlock in, out;
        in.Create(0, 0);
        in.Write(raw.data(), static_cast<int32_t>(raw.size()));
        out.Create(0, 1 << 16);
        return limited([&] { return pdfcodecs::J2K_Encode(&out, &in, 8, 8, 3, 50); });
      });
}

TEST(JpxDecodeFailures, EveryCode) {
  // Not JPEG 2000 at all, and a header without data.
  EXPECT_EQ(pdfcodecs::kErrHeader, DecodeJpx(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}).result);
  // Empty input has to give the same code as input of another format.
  EXPECT_EQ(pdfcodecs::kErrHeader, DecodeJpx(Bytes{}).result);
  // More than 64 components.
  std::vector<PlaneLayout> planes(65, Flat(1, 1, 8, 7));
  const Bytes many = EncodeWithOpenJpeg(planes, OPJ_CLRSPC_UNSPECIFIED, false);
  ASSERT_FALSE(many.empty());
  EXPECT_EQ(pdfcodecs::kErrFormat, DecodeJpx(many).result);
  // 64 is the largest accepted count. One pixel with 64 components gives 64 bytes, so the limit is
  // tested from both sides.
  planes.resize(64);
  const Decoded most = DecodeJpx(EncodeWithOpenJpeg(planes, OPJ_CLRSPC_UNSPECIFIED, false));
  EXPECT_EQ(pdfcodecs::kDone, most.result);
  EXPECT_EQ(Bytes(64, 7), most.out);
  // No memory for a row: a conversion failure.
  const Bytes file = EncodeWithOpenJpeg({Flat(9, 9, 8, 3)}, OPJ_CLRSPC_GRAY, false);
  pdfcodecs_test::SweepAllocations(
      pdfcodecs::kDone, pdfcodecs::kErrJpxConvert, [&](const pdfcodecs_test::Limited& limited) {
        DSizedMemoryBlock in, out;
        in.Create(0, 0);
        in.Write(file.data(), static_cast<int32_t>(file.size()));
        out.Create(0, 1 << 12);
        uint32_t w, h;
        unsigned char c;
        // The width, height and component count are only there to satisfy the signature; the sweep
        // judges the result code alone.
        return limited([&] { return pdfcodecs::J2K_Decode(&out, &in, &w, &h, &c, 0); });
      });
}

// A SIZ claiming more samples than an image may have fails before OpenJPEG makes a buffer.
TEST(JpxDecodeFailures, HostileSizes) {
  // The first size overflows even 64 bits once multiplied by its three components. The next two
  // come to 268,451,840 and 268,435,456 samples. The last has just 5,000,000 pixels, but its 64
  // components raise it to 320,000,000 samples, so a check of width times height would not be
  // enough.
  const struct {
    uint32_t x, y, comps;
  } cases[] = {{0xFFFFFFFF, 0xFFFFFFFF, 3}, {16385, 16384, 1}, {65536, 4096, 1}, {100000, 50, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y) + "x" + std::to_string(c.comps));
    // SOC, SIZ (one tile of the whole image), COD, QCD, SOT/SOD with nothing, EOC.
    Bytes b{0xFF, 0x4F, 0xFF, 0x51};
    // JPEG 2000 stores numbers with the high byte first, and a 32-bit value is written as its two
    // halves in that order.
    auto put16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    // The segment length counts itself but not the marker: 38 fixed bytes and three for each
    // component, so 47 for three.
    put16(38 + 3 * c.comps);
    put16(0);
    // The order is image size, image offset, tile size, tile offset. A tile as large as the image
    // keeps the tile count at one, so the size alone is what gets refused.
    for (uint32_t v : {c.x, c.y, 0u, 0u, c.x, c.y, 0u, 0u}) put32(v);
    put16(c.comps);
    // Depth is stored less one, so 7 means 8 unsigned bits; the two ones mean no subsampling.
    for (uint32_t i = 0; i < c.comps; ++i) b.insert(b.end(), {7, 1, 1});
    b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 0});
    b.insert(b.end(), {0xFF, 0x5C, 0, 4, 0x40, 0x40});
    // The tile part length of 14 covers the 12 bytes of SOT and the two of SOD, so the tile is
    // well formed but empty.
    b.insert(b.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 14, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
    const Decoded d = DecodeJpx(b);
    EXPECT_EQ(pdfcodecs::kErrHeader, d.result);
    EXPECT_TRUE(d.out.empty());
  }
}

TEST(JpxDecodeFailures, TruncatedAndCorruptFilesFailCleanly) {
  if (!HaveOpjTools()) GTEST_SKIP() << "opj_compress not installed";
  const Bytes file = OpjCompress(jpegtest::Picture(48, 40, 3), ".jp2", "-r 5 -n 4");
  ASSERT_FALSE(file.empty());
  // The step grows with the position: every length up to 8 is tried, then steps of about an
  // eighth. The headers are covered closely without decoding the file once per byte.
  for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 8) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Decoded d = DecodeJpx(Bytes(file.begin(), file.begin() + cut));
    // A cut inside the tile data can still leave a decodable image, so kDone is accepted next to
    // the header error.
    EXPECT_TRUE(d.result == pdfcodecs::kErrHeader || d.result == pdfcodecs::kDone) << d.result;
  }
  // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
  uint32_t seed = 7;
  for (int round = 0; round < 60; ++round) {
    Bytes bad = file;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245 + 12345;
      // The position comes from the higher bits, as the low bits of such a generator repeat
      // quickly. The | 1 keeps the mask from being 0, so each step really changes its byte.
      bad[(seed >> 8) % bad.size()] ^= static_cast<uint8_t>(seed >> 24 | 1);
    }
    const Decoded d = DecodeJpx(bad);
    // Damage may hit any part of the file, so any failure code will do; the point is that decoding
    // returns at all.
    EXPECT_TRUE(pdfcodecs::Failed(d.result) || d.result == pdfcodecs::kDone) << d.result;
  }
}

TEST(JpxStream, CallbacksFollowTheStreams) {
  DSizedMemoryBlock in, out;
  in.Create(0, 0);
  in.Write("0123456789", 10);
  out.Create(0, 0);
  // The third argument is the base offset, so the codec's position 0 is byte 4 of the input.
  pdfcodecs::JPEG2000_Stream s(&in, &out, 4);
  char buf[8] = {};
  EXPECT_EQ(0, s.Input_Seek(1, 0));  // the base offset is added at origin 0
  EXPECT_EQ(5, s.LastStreamResult());
  EXPECT_EQ(3, s.Input_Read(buf, 3));
  EXPECT_EQ("567", std::string(buf, 3));
  EXPECT_EQ(2, s.Input_Read(buf, 8));  // fewer left: those are read
  EXPECT_EQ("89", std::string(buf, 2));
  EXPECT_EQ(0, s.Input_Read(buf, 8));
  // The callback itself reports only 0 or 1; the reason for the failure is kept in the last stream
  // result, from which CodeOf takes the code.
  EXPECT_EQ(1, s.Input_Seek(-100, 1));
  EXPECT_EQ(pdfcodecs::kErrArgument, pdfcodecs::CodeOf(s.LastStreamResult()));
  EXPECT_EQ(4, s.Output_Write(buf, 4));
  EXPECT_EQ(0, s.Output_Seek(1, 0));
  // The position is 1 after the previous seek, so moving back by 5 would end at -4 and is refused.
  EXPECT_EQ(1, s.Output_Seek(-5, 1));
}

TEST(JpxStream, WriteFailuresOnlyReachTheLastResult) {
  const Bytes file = EncodeWithOpenJpeg({Flat(4, 4, 8, 9)}, OPJ_CLRSPC_GRAY, false);
  DSizedMemoryBlock in;
  in.Create(0, 0);
  in.Write(file.data(), static_cast<int32_t>(file.size()));
  pdfcodecs_test::FailingStream out;
  // Writes are counted from 0, so the one that fails is the second row.
  out.failWriteAt = 1;
  out.failCode = pdfcodecs::kErrStreamIO;
  pdfcodecs::JPEG2000_Stream s(&in, &out);
  // Decoding goes on after a failed write and still returns kDone, so this result does not tell a
  // caller that a row was lost.
  EXPECT_EQ(pdfcodecs::kDone, s.Decode());
  EXPECT_EQ(Bytes(12, 9), out.written);  // rows 0, 2 and 3
}

TEST(JpxObjects, ComeFromRuntimeMemory) {
  // Other live allocations may exist already, so the test compares with this count instead of with
  // 0.
  const int64_t live = pdfcodecs::MKLiveAllocations();
  auto* s = new pdfcodecs::JPEG2000_Stream(nullptr, nullptr);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(live + 1, pdfcodecs::MKLiveAllocations());
  delete s;
  EXPECT_EQ(live, pdfcodecs::MKLiveAllocations());
  pdfcodecs_test::ScopedAllocLimit none(0);
  // With no allocation allowed, new for this class gives a null pointer instead of throwing, so
  // callers have to check it.
  EXPECT_EQ(nullptr, new pdfcodecs::JPEG2000_Stream(nullptr, nullptr));
}

}  // namespace
