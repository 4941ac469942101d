#include "jpeg/jpx_rows.h"

#include <typeinfo>

#include "frame/owned.h"
#include "jpeg/jpx_samples.h"
#include "jpeg/jpx_to_srgb.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr double kOneMinusKb = 1.0 - 0.114;  // 0.886
constexpr double kOneMinusKr = 1.0 - 0.299;  // one unit in the last place above 0.701

// The 4:2:0 conversion's parts that depend on one chroma sample, evaluated as the reference
// formula orders them, so a part taken from a table is the same double as one worked out
// in place.
double ChromaB(int32_t cb) {
  return ((cb - 127) / 255.0) * 2 * kOneMinusKb;
}
double ChromaR(int32_t cr) {
  return ((cr - 127) / 255.0) * 2 * kOneMinusKr;
}

// What moves a signed component's samples up by half their range; unsigned arithmetic keeps
// the low bits of the sum, all that a byte of it needs.
uint32_t SignOffset(const opj_image_comp_t& c) {
  return c.sgnd ? uint32_t{1} << (c.prec - 1) : 0;
}

uint8_t LowByte(int32_t sample, uint32_t offset) {
  return static_cast<uint8_t>(static_cast<uint32_t>(sample) + offset);
}

// One byte per sample of `prec` bits (2 to 31), shifted to 8 bits as ShiftedTo8 does.
void ShiftRow(const int32_t* s, uint32_t prec, uint32_t offset, uint8_t* out, uint32_t width) {
  if (prec < 8) {
    const uint32_t up = 8 - prec;
    for (uint32_t x = 0; x < width; ++x)
      out[x] = static_cast<uint8_t>((static_cast<uint32_t>(s[x]) + offset) << up);
  } else {
    const uint32_t down = prec - 8;
    for (uint32_t x = 0; x < width; ++x)
      out[x] = static_cast<uint8_t>((static_cast<uint32_t>(s[x]) + offset) >> down);
  }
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
    const uint32_t prec = c.prec;
    const uint32_t offset = SignOffset(c);
    for (uint32_t y = 0; y < height_; ++y) {
      const int32_t* s = c.data + size_t{y} * width_;
      if (prec == 1)
        PackBits(s, row.get());
      else
        ShiftRow(s, prec, offset, row.get(), width_);
      Write(row.get(), bytes);
    }
    return kDone;
  }

  // Rows of components 2, 1, 0 interleaved; each sample's low byte.
  int32_t Bgr() {
    const size_t bytes = size_t{width_} * 3;
    MKBlock row(bytes);
    if (!row) return kErrJpxConvert;
    const opj_image_comp_t* c = image_.comps;
    const uint32_t offset0 = SignOffset(c[0]), offset1 = SignOffset(c[1]),
                   offset2 = SignOffset(c[2]);
    for (uint32_t y = 0; y < height_; ++y) {
      const size_t at = size_t{y} * width_;
      const int32_t* s0 = c[0].data + at;
      const int32_t* s1 = c[1].data + at;
      const int32_t* s2 = c[2].data + at;
      uint8_t* out = row.get();
      for (uint32_t x = 0; x < width_; ++x, out += 3) {
        out[0] = LowByte(s2[x], offset2);
        out[1] = LowByte(s1[x], offset1);
        out[2] = LowByte(s0[x], offset0);
      }
      Write(row.get(), bytes);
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

  // Each pixel's bytes go out as one-byte writes. When the callbacks are the stream class's
  // own, a row is converted first and handed over in one go with the same effect; any
  // other Output_Write sees every byte alone.
  int32_t Ycc420() {
    const opj_image_comp_t* c = image_.comps;
    const Ycc420Converter tables;
    const size_t bytes = size_t{width_} * 3;
    auto* stream = typeid(codec_) == typeid(JPEG2000_Stream)
                       ? static_cast<JPEG2000_Stream*>(&codec_)
                       : nullptr;
    MKBlock row(stream ? bytes : 0);
    if (!row) stream = nullptr;  // the byte-by-byte path needs no buffer
    for (uint32_t y = 0; y < height_; ++y) {
      const int32_t* luma = c[0].data + size_t{y} * width_;
      const int32_t* cb = c[1].data + size_t{y / 2} * c[1].w;
      const int32_t* cr = c[2].data + size_t{y / 2} * c[2].w;
      if (stream) {
        uint8_t* out = row.get();
        for (uint32_t x = 0; x < width_; ++x, out += 3)
          tables.Convert(luma[x], cb[x / 2], cr[x / 2], out);
        stream->WriteByteByByte(reinterpret_cast<char*>(row.get()), static_cast<int32_t>(bytes));
        continue;
      }
      for (uint32_t x = 0; x < width_; ++x) {
        uint8_t bgr[3];
        tables.Convert(luma[x], cb[x / 2], cr[x / 2], bgr);
        for (uint8_t& b : bgr) codec_.Output_Write(reinterpret_cast<char*>(&b), 1);
      }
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

void Ycc420Converter::ConvertOutsideTables(int32_t y, int32_t cb, int32_t cr, uint8_t bgr[3]) {
  Finish<UnitToByte>(y / 255.0, ChromaB(cb), ChromaR(cr), bgr);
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
