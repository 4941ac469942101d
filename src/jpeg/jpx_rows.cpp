#include "jpeg/jpx_rows.h"

#include "frame/owned.h"
#include "jpeg/jpx_samples.h"
#include "jpeg/jpx_to_srgb.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr double kKb = 0.114;
constexpr double kKr = 0.299;
constexpr double kKg = 0.587;
constexpr double kOneMinusKb = 1.0 - kKb;  // 0.886
constexpr double kOneMinusKr = 1.0 - kKr;  // one unit in the last place above 0.701

uint8_t UnitToByte(double v) {
  if (v < 0.0) v = 0.0;
  if (v > 1.0) v = 1.0;
  return static_cast<uint8_t>(v * 255.0);
}

// The 4:2:0 conversion in its parts, each evaluated as the reference formula orders it, so
// a part taken from a table is the same double as one worked out in place.
double ChromaB(int32_t cb) {
  return ((cb - 127) / 255.0) * 2 * kOneMinusKb;
}
double ChromaR(int32_t cr) {
  return ((cr - 127) / 255.0) * 2 * kOneMinusKr;
}
void FinishYcc420(double luma, double chromaB, double chromaR, uint8_t bgr[3]) {
  const double b = chromaB + luma;
  const double r = chromaR + luma;
  const double g = ((luma - b * kKb) - r * kKr) / kKg;
  bgr[0] = UnitToByte(b);
  bgr[1] = UnitToByte(g);
  bgr[2] = UnitToByte(r);
}

bool AllEqual(const opj_image_t& image) {
  for (uint32_t i = 1; i < image.numcomps; ++i)
    if (!SameGeometry(image.comps[0], image.comps[i])) return false;
  return true;
}

bool IsYccFamily(const opj_image_t& image) {
  return image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC;
}

// Chroma of half the luma's size, rounded up: an odd row or column still has its chroma
// sample, so (x / 2, y / 2) stays inside.
bool IsHalfSize(const opj_image_comp_t& luma, const opj_image_comp_t& chroma) {
  return chroma.w == luma.w / 2 + luma.w % 2 && chroma.h == luma.h / 2 + luma.h % 2;
}

bool NeedsSrgb(const opj_image_t& image) {
  const uint32_t p = image.comps[0].prec;
  return image.numcomps > 1 && p != 1 && p != 4 && p != 8;
}

class RowWriter {
 public:
  RowWriter(JPEG2000& codec, const opj_image_t& image)
      : codec_(codec), image_(image), width_(image.comps[0].w), height_(image.comps[0].h) {}

  int32_t Grey() {
    const opj_image_comp_t& c = image_.comps[0];
    const uint32_t bytes = c.prec == 1 ? (width_ + 7) / 8 : width_;
    MKBlock row(bytes);
    if (!row) return kErrJpxConvert;
    for (uint32_t y = 0; y < height_; ++y) {
      const int32_t* s = c.data + size_t{y} * width_;
      if (c.prec == 1) {
        PackBits(s, row.get());
      } else {
        for (uint32_t x = 0; x < width_; ++x)
          row.get()[x] = ShiftedTo8(c.prec, UnsignedSample(c, s[x]));
      }
      Write(row.get(), bytes);
    }
    return kDone;
  }

  int32_t Bgr() {
    MKBlock row(size_t{width_} * 3);
    if (!row) return kErrJpxConvert;
    const opj_image_comp_t* c = image_.comps;
    for (uint32_t y = 0; y < height_; ++y) {
      const size_t at = size_t{y} * width_;
      uint8_t* out = row.get();
      for (uint32_t x = 0; x < width_; ++x, out += 3) {
        out[0] = static_cast<uint8_t>(UnsignedSample(c[2], c[2].data[at + x]));
        out[1] = static_cast<uint8_t>(UnsignedSample(c[1], c[1].data[at + x]));
        out[2] = static_cast<uint8_t>(UnsignedSample(c[0], c[0].data[at + x]));
      }
      Write(row.get(), size_t{width_} * 3);
    }
    return kDone;
  }

  int32_t StoredOrder() {
    const uint32_t n = image_.numcomps;
    MKBlock row(size_t{width_} * n);
    if (!row) return kErrJpxConvert;
    for (uint32_t y = 0; y < height_; ++y) {
      const size_t at = size_t{y} * width_;
      uint8_t* out = row.get();
      for (uint32_t x = 0; x < width_; ++x)
        for (uint32_t i = 0; i < n; ++i) {
          const opj_image_comp_t& c = image_.comps[i];
          *out++ = ShiftedTo8(c.prec, UnsignedSample(c, c.data[at + x]));
        }
      Write(row.get(), size_t{width_} * n);
    }
    return kDone;
  }

  // Each pixel's bytes go out one call each, as callers of this path have seen them.
  int32_t Ycc420() {
    const opj_image_comp_t* c = image_.comps;
    const Ycc420Converter tables;
    for (uint32_t y = 0; y < height_; ++y)
      for (uint32_t x = 0; x < width_; ++x) {
        const size_t chroma = size_t{y / 2} * c[1].w + x / 2;
        uint8_t bgr[3];
        tables.Convert(c[0].data[size_t{y} * width_ + x], c[1].data[chroma], c[2].data[chroma],
                       bgr);
        for (uint8_t& b : bgr) codec_.Output_Write(reinterpret_cast<char*>(&b), 1);
      }
    return kDone;
  }

  int32_t Srgb() {
    JpxToSrgb convert;
    if (!convert.Prepare(image_)) return kErrJpxConvert;
    const size_t bytes = size_t{convert.width()} * 3;
    MKBlock row(bytes);
    if (!row) return kErrJpxConvert;
    for (uint32_t y = 0; y < convert.height(); ++y) {
      convert.ConvertRow(y, row.get());
      Write(row.get(), bytes);
    }
    return kDone;
  }

 private:
  void PackBits(const int32_t* s, uint8_t* out) const {
    for (uint32_t x = 0; x < width_; x += 8) {
      uint8_t byte = 0;
      for (uint32_t b = 0; b < 8 && x + b < width_; ++b)
        if (s[x + b] != 0) byte |= static_cast<uint8_t>(0x80 >> b);
      *out++ = byte;
    }
  }

  // Write failures only reach the stream's last result; decoding goes on.
  void Write(uint8_t* data, size_t bytes) {
    codec_.Output_Write(reinterpret_cast<char*>(data), static_cast<int32_t>(bytes));
  }

  JPEG2000& codec_;
  const opj_image_t& image_;
  uint32_t width_;
  uint32_t height_;
};

}  // namespace

Ycc420Converter::Ycc420Converter() {
  for (int32_t v = 0; v < 256; ++v) {
    luma_[v] = v / 255.0;
    chromaB_[v] = ChromaB(v);
    chromaR_[v] = ChromaR(v);
  }
}

void Ycc420Converter::Convert(int32_t y, int32_t cb, int32_t cr, uint8_t bgr[3]) const {
  if (InByte(y) && InByte(cb) && InByte(cr))
    FinishYcc420(luma_[y], chromaB_[cb], chromaR_[cr], bgr);
  else
    FinishYcc420(y / 255.0, ChromaB(cb), ChromaR(cr), bgr);
}

int32_t WriteJpxRows(JPEG2000& codec, const opj_image_t& image) {
  RowWriter rows(codec, image);
  const uint32_t n = image.numcomps;
  if (NeedsSrgb(image)) return rows.Srgb();
  if (n == 1) return rows.Grey();
  if (n == 3) {
    if (AllEqual(image)) return rows.Bgr();
    if (IsYccFamily(image) && IsHalfSize(image.comps[0], image.comps[1]) &&
        IsHalfSize(image.comps[0], image.comps[2]))
      return rows.Ycc420();
    return rows.Srgb();
  }
  if (AllEqual(image)) return rows.StoredOrder();
  return kDone;
}

}  // namespace pdfcodecs
