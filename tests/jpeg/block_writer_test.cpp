// The block writers and output buffers against a per-pixel model: each component's blocks
// are transformed on their own grid, and pixel (x, y) holds sample (x / h, y / v) of each
// component. Sequential scans through the MCU output and progressive frames through the
// output pass, into whole and partial rectangles and linear chunks of several sizes, for
// odd image sizes and the usual samplings and ratio 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg/block_writer.h"
#include "jpeg/jfif_idct.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

TEST(JfifBlockWriter, WriteFunctionsReplicate) {
  uint8_t samples[64];
  for (int n = 0; n < 64; ++n) samples[n] = static_cast<uint8_t>(n + 1);
  for (uint32_t h = 1; h <= 4; ++h) {
    for (uint32_t v = 1; v <= 4; ++v) {
      const uint32_t pixelBytes = 3, stride = 8 * h * pixelBytes + 5;
      std::vector<uint8_t> out(stride * 8 * v + 8, 0);
      JfifSelectWrite(h, v)(samples, out.data() + 1, stride, pixelBytes);
      for (uint32_t y = 0; y < 8 * v; ++y) {
        for (uint32_t x = 0; x < 8 * h; ++x) {
          for (uint32_t b = 0; b < pixelBytes; ++b) {
            const uint8_t want = b == 0 ? samples[(y / v) * 8 + x / h] : 0;
            ASSERT_EQ(out[1 + y * stride + x * pixelBytes + b], want)
                << h << "x" << v << " at " << x << "," << y;
          }
        }
      }
    }
  }
  EXPECT_EQ(JfifSelectWrite(5, 1), nullptr);
}

// The writers this processor runs store the portable ones' bytes and leave every other byte
// as it was, whatever the buffer held, for each component's place in the pixel.
TEST(JfifBlockWriter, FastWritersMatchThePortable) {
  uint32_t seed = 5;
  auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
  for (uint32_t pixelBytes = 1; pixelBytes <= 4; ++pixelBytes) {
    for (uint32_t h = 1; h <= 4; ++h) {
      for (uint32_t v = 1; v <= 4; ++v) {
        for (uint32_t c = 0; c < pixelBytes; ++c) {
          uint8_t samples[64];
          for (uint8_t& s : samples) s = static_cast<uint8_t>(next() >> 24);
          const uint32_t stride = 8 * h * pixelBytes + 3;
          std::vector<uint8_t> want(stride * 8 * v);
          for (uint8_t& b : want) b = static_cast<uint8_t>(next() >> 24);
          std::vector<uint8_t> got = want;
          JfifSelectWrite(h, v, pixelBytes, true)(samples, want.data() + c, stride, pixelBytes);
          JfifSelectWrite(h, v, pixelBytes)(samples, got.data() + c, stride, pixelBytes);
          ASSERT_EQ(got, want) << pixelBytes << " bytes, " << h << "x" << v << ", component " << c;
        }
      }
    }
  }
}

TEST(JfifBlockWriter, RatiosMustBeWhole) {
  struct Case {
    uint32_t max, factor, ratio;
    int32_t result;
  };
  const Case cases[] = {{1, 1, 1, kDone},
                        {2, 1, 2, kDone},
                        {3, 1, 3, kDone},
                        {4, 1, 4, kDone},
                        {4, 2, 2, kDone},
                        {3, 2, 0, kErrJpegUnsupported},
                        {4, 3, 0, kErrJpegUnsupported},
                        {2, 0, 0, kErrJpegUnsupported}};
  for (const Case& c : cases) {
    uint32_t ratio = 0;
    EXPECT_EQ(JfifSamplingRatio(c.max, c.factor, &ratio), c.result) << c.max << "/" << c.factor;
    if (c.result == kDone) {
      EXPECT_EQ(ratio, c.ratio);
    }
  }
  JfifBlockWriter writer;
  const int32_t m[64] = {};
  EXPECT_EQ(writer.Init(0, 0, 2, 1, 3, 1, 3, m), kErrJpegUnsupported);
  ASSERT_EQ(writer.Init(2, 3, 2, 2, 4, 2, 3, m), kDone);  // block 3 of a 2 x 2 component, h 2
  EXPECT_EQ(writer.byteOffset, 2u + 3 * 8 * 1 * 2);
  EXPECT_EQ(writer.rowOffset, 8u);
}

struct Sampling {
  const char* name;
  std::vector<std::pair<uint32_t, uint32_t>> factors;  // H, V per component
};

// A frame's components with random coefficients on the interleaved block grid, and the
// model picture.
struct Frame {
  uint32_t width, height, Hmax = 1, Vmax = 1, mcusPerRow, mcuRows;
  struct Plane {
    uint32_t H, V, h, v, blocksPerRow, blockRows;
    // The output pass may put a DC value in place in a block.
    mutable std::vector<JfifCoefficient> coefficients;
    int32_t multipliers[64];
    std::vector<uint8_t> samples;  // blocksPerRow x 8 wide
  };
  std::vector<Plane> planes;

  Frame(const Sampling& s, uint32_t w, uint32_t h) : width(w), height(h) {
    for (auto f : s.factors) {
      Hmax = std::max(Hmax, f.first);
      Vmax = std::max(Vmax, f.second);
    }
    if (s.factors.size() == 1) Hmax = Vmax = 1;  // one component: 8 x 8 MCUs
    mcusPerRow = (w + 8 * Hmax - 1) / (8 * Hmax);
    mcuRows = (h + 8 * Vmax - 1) / (8 * Vmax);
    uint32_t seed = w * 31 + h;
    for (auto f : s.factors) {
      Plane p;
      p.H = s.factors.size() == 1 ? 1 : f.first;
      p.V = s.factors.size() == 1 ? 1 : f.second;
      p.h = Hmax / p.H;
      p.v = Vmax / p.V;
      p.blocksPerRow = mcusPerRow * p.H;
      p.blockRows = mcuRows * p.V;
      uint16_t q[64];
      for (int n = 0; n < 64; ++n) q[n] = static_cast<uint16_t>(2 + n / 4);
      JfifMultipliers(q, p.multipliers);
      p.coefficients.resize(size_t{p.blocksPerRow} * p.blockRows * 64);
      for (size_t i = 0; i < p.coefficients.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        const int32_t range = i % 64 == 0 ? 200 : i % 64 < 10 ? 20 : 3;
        p.coefficients[i] = static_cast<JfifCoefficient>(
            static_cast<int32_t>((seed >> 12) % (2 * range + 1)) - range);
      }
      const uint32_t stride = p.blocksPerRow * 8;
      p.samples.resize(size_t{stride} * p.blockRows * 8);
      for (uint32_t by = 0; by < p.blockRows; ++by) {
        for (uint32_t bx = 0; bx < p.blocksPerRow; ++bx) {
          JfifIdctPortable(Block(p, bx, by), p.multipliers,
                           p.samples.data() + size_t{by} * 8 * stride + bx * 8, stride);
        }
      }
      planes.push_back(std::move(p));
    }
  }
  static const JfifCoefficient* Block(const Plane& p, uint32_t bx, uint32_t by) {
    return p.coefficients.data() + (size_t{by} * p.blocksPerRow + bx) * 64;
  }
  uint32_t nf() const { return static_cast<uint32_t>(planes.size()); }
  uint8_t Model(uint32_t x, uint32_t y, uint32_t c) const {
    const Plane& p = planes[c];
    return p.samples[size_t{y / p.v} * p.blocksPerRow * 8 + x / p.h];
  }
};

// An output area: a rectangle (with guard bytes around it) or the linear form in chunks.
struct Output {
  RECT rect;
  uint32_t chunk;  // 0: rectangle form
};

// What the model says the output area holds: the rect's pixels (or the whole image in the
// linear form), unwritten bytes 0xA5. A rectangle reaching past the image receives the
// samples of the MCUs' padding there, as far as the MCUs reach.
std::vector<uint8_t> Expected(const Frame& f, const Output& o, uint32_t stride) {
  const uint32_t nf = f.nf();
  if (o.chunk != 0) {
    std::vector<uint8_t> all;
    for (uint32_t y = 0; y < f.height; ++y)
      for (uint32_t x = 0; x < f.width; ++x)
        for (uint32_t c = 0; c < nf; ++c) all.push_back(f.Model(x, y, c));
    return all;
  }
  const uint32_t rows = static_cast<uint32_t>(o.rect.bottom - o.rect.top);
  std::vector<uint8_t> area(size_t{stride} * rows, 0xA5);
  for (int32_t y = o.rect.top; y < o.rect.bottom; ++y)
    for (int32_t x = o.rect.left; x < o.rect.right; ++x)
      if (static_cast<uint32_t>(x) < f.mcusPerRow * 8 * f.Hmax &&
          static_cast<uint32_t>(y) < f.mcuRows * 8 * f.Vmax)
        for (uint32_t c = 0; c < nf; ++c)
          area[size_t(y - o.rect.top) * stride + (x - o.rect.left) * nf + c] = f.Model(x, y, c);
  return area;
}

// Drives an output through its pieces: `step` runs until kDone, handing over a new chunk at
// every kNeedOutput.
template <typename Step>
std::vector<uint8_t> Drive(const Frame& f, const Output& o, uint32_t stride, DBlockData& working,
                           std::vector<uint8_t>& area, Step step) {
  std::vector<uint8_t> linear, chunk(o.chunk ? o.chunk : 1);
  if (o.chunk == 0) {
    working.Attach(area.data(), stride, o.rect.left, o.rect.top, o.rect.right, o.rect.bottom,
                   f.nf());
  } else {
    working.Attach(nullptr, 0, 0, 0, f.width, f.height, f.nf());
    working.Attach(chunk.data(), o.chunk);
  }
  auto flush = [&] {
    linear.insert(linear.end(), chunk.begin(), chunk.begin() + working.linearWritten);
    working.Attach(chunk.data(), o.chunk);
  };
  const bool done = step(flush);
  EXPECT_TRUE(done);
  if (o.chunk != 0) {
    flush();
    return linear;
  }
  return area;
}

std::vector<uint8_t> RunSequential(const Frame& f, const Output& o, uint32_t stride,
                                   std::vector<uint8_t>& area) {
  const uint32_t nf = f.nf();
  std::vector<JfifBlockWriter> writers;
  for (uint32_t c = 0; c < nf; ++c) {
    const Frame::Plane& p = f.planes[c];
    for (uint32_t j = 0; j < p.H * p.V; ++j) {
      JfifBlockWriter w;
      EXPECT_EQ(w.Init(c, j, p.H, p.V, f.Hmax, f.Vmax, nf, p.multipliers), kDone);
      writers.push_back(w);
    }
  }
  DBlockData working;
  JfifMcuOutput output;
  return Drive(f, o, stride, working, area, [&](auto flush) {
    if (output.Begin(working, o.chunk != 0, 8 * f.Hmax, 8 * f.Vmax, f.mcusPerRow, f.mcuRows, nf) !=
        kDone)
      return false;
    for (uint32_t my = 0; my < f.mcuRows; ++my) {
      for (uint32_t mx = 0; mx < f.mcusPerRow; ++mx) {
        uint32_t stride = 0;
        if (uint8_t* dest = output.Destination(&stride)) {
          for (const JfifBlockWriter& w : writers) {
            const Frame::Plane& p = f.planes[w.component];
            const uint32_t j =
                (w.byteOffset - w.component) / (nf * 8 * w.h) + w.rowOffset / (8 * w.v) * p.H;
            w.Emit(Frame::Block(p, mx * p.H + j % p.H, my * p.V + j / p.H), false, dest, stride);
          }
        }
        int32_t result = output.EndMcu(working);
        for (int guard = 0; result == kNeedOutput && guard < 1 << 24; ++guard) {
          flush();
          result = output.CopyOut(working);
        }
        if (result != kDone) return false;
      }
    }
    return true;
  });
}

std::vector<uint8_t> RunProgressive(const Frame& f, const Output& o, uint32_t stride,
                                    std::vector<uint8_t>& area) {
  std::vector<JfifPlane> planes;
  for (const Frame::Plane& p : f.planes) {
    planes.push_back({p.coefficients.data(), p.blocksPerRow, p.blocksPerRow * p.blockRows,
                      p.multipliers, p.H, p.V});
  }
  DBlockData working;
  JfifProgressiveOutput pass;
  return Drive(f, o, stride, working, area, [&](auto flush) {
    if (pass.Begin(working, planes.data(), f.nf(), f.Hmax, f.Vmax, f.width, f.height) != kDone)
      return false;
    int32_t result = pass.Run(working, planes.data());
    for (int guard = 0; result == kNeedOutput && guard < 1 << 24; ++guard) {
      flush();
      result = pass.Run(working, planes.data());
    }
    return result == kDone;
  });
}

const Sampling kSamplings[] = {
    {"grey", {{1, 1}}},
    {"444", {{1, 1}, {1, 1}, {1, 1}}},
    {"422", {{2, 1}, {1, 1}, {1, 1}}},
    {"420", {{2, 2}, {1, 1}, {1, 1}}},
    {"411", {{4, 1}, {1, 1}, {1, 1}}},
    {"ratio3", {{3, 3}, {1, 1}, {3, 1}}},
    {"cmyk_mixed", {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
};

TEST(JfifOutput, SequentialAndProgressiveMatchTheModel) {
  const int64_t live = MKLiveAllocations();
  const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {17, 9}, {1, 2000}, {2000, 1}, {40, 33}};
  for (const Sampling& s : kSamplings) {
    for (auto size : sizes) {
      const Frame f(s, size.first, size.second);
      const int32_t w = static_cast<int32_t>(f.width), h = static_cast<int32_t>(f.height);
      const Output outputs[] = {
          {{0, 0, w, h}, 0},           // the whole image
          {{5, 3, 12, 9}, 0},          // a part (or nothing of a small image)
          {{0, 0, w + 9, h + 17}, 0},  // beyond the image: the rest stays untouched
          {{0, 0, w, h}, f.width * f.height * f.nf() + 16},  // one linear chunk
          {{0, 0, w, h}, 1},
          {{0, 0, w, h}, 7},
      };
      for (const Output& o : outputs) {
        if (o.chunk != 0 && o.chunk < 7 && f.width * f.height > 400) continue;  // keep it quick
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(f.width) + "x" +
                     std::to_string(f.height) + " rect " + std::to_string(o.rect.left) + "," +
                     std::to_string(o.rect.top) + " chunk " + std::to_string(o.chunk));
        const uint32_t stride = static_cast<uint32_t>(o.rect.right - o.rect.left) * f.nf() + 3;
        const std::vector<uint8_t> want = Expected(f, o, stride);
        const size_t areaSize = size_t{stride} * static_cast<uint32_t>(o.rect.bottom - o.rect.top);
        std::vector<uint8_t> area(areaSize, 0xA5);
        ASSERT_EQ(RunSequential(f, o, stride, area), want) << "sequential";
        std::vector<uint8_t> area2(areaSize, 0xA5);
        ASSERT_EQ(RunProgressive(f, o, stride, area2), want) << "progressive";
      }
    }
  }
  EXPECT_EQ(MKLiveAllocations(), live);
}

TEST(JfifOutput, NoOutputAreaWritesNothing) {
  const Frame f(kSamplings[3], 17, 9);
  DBlockData none;
  JfifMcuOutput output;
  ASSERT_EQ(output.Begin(none, false, 16, 16, f.mcusPerRow, f.mcuRows, 3), kDone);
  uint32_t stride = 0;
  EXPECT_EQ(output.Destination(&stride), nullptr);
  EXPECT_EQ(output.EndMcu(none), kDone);
  JfifProgressiveOutput pass;
  std::vector<JfifPlane> planes;
  for (const Frame::Plane& p : f.planes)
    planes.push_back({p.coefficients.data(), p.blocksPerRow, p.blocksPerRow * p.blockRows,
                      p.multipliers, p.H, p.V});
  EXPECT_EQ(pass.Run(none, planes.data()), kErrArgument);  // before Begin
  ASSERT_EQ(pass.Begin(none, planes.data(), 3, 2, 2, 17, 9), kDone);
  EXPECT_EQ(pass.Run(none, planes.data()), kDone);
  planes[1].H = 2;  // 2 of Hmax 3 does not divide
  EXPECT_EQ(pass.Begin(none, planes.data(), 3, 3, 2, 17, 9), kErrJpegUnsupported);
}

}  // namespace
}  // namespace pdfcodecs
