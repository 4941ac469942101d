#include "jbig2/text_region.h"

#include "jbig2/jbig2_image.h"
#include "jbig2/refinement_region.h"
#include "jbig2/region_segment.h"

namespace pdfcodecs {
namespace {

// Both coders answer with the same three results.
static_assert(kJbig2HuffmanValue == kJbig2IntValue && kJbig2HuffmanOob == kJbig2IntOob,
              "one set of value results");
constexpr int32_t kValue = kJbig2IntValue;
constexpr int32_t kOob = kJbig2IntOob;

// Coordinates that run this far from the region can place nothing in it any more; past
// this the data is taken as broken (and sums stay far from overflow).
constexpr int64_t kCoordinateLimit = int64_t{1} << 40;

// Arithmetic data that has ended reads on as 0xFF bytes and may go on making instances
// for as many as SBNUMINSTANCES asks, up to 2^32. A region holds at most one instance for
// every kPixelsPerInstance of its pixels, plus kInstanceSlack: denser text than that is
// better coded as a generic region, and the bound keeps such data from running for minutes.
constexpr uint64_t kPixelsPerInstance = 4;
constexpr uint64_t kInstanceSlack = uint64_t{1} << 16;

// The pixels drawn into the region, and those of refined bitmaps, are bounded likewise
// by the bound that regions have against their page.
uint64_t PixelBound(uint64_t pixels) {
  return kJbig2PageBoundFactor * pixels + kJbig2PageBoundSlack;
}

bool OutOfReach(int64_t v) {
  return v > kCoordinateLimit || v < -kCoordinateLimit;
}

// floor(v / 2), also for negative v.
int64_t FloorHalf(int64_t v) {
  return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// The pixels of a w x h bitmap at (x, y) that fall inside a width x height region.
uint64_t Overlap(int64_t x, int64_t y, int64_t w, int64_t h, int64_t width, int64_t height) {
  const int64_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
  const int64_t x1 = x + w < width ? x + w : width, y1 = y + h < height ? y + h : height;
  if (x1 <= x0 || y1 <= y0) return 0;
  return static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
}

// Where the instances' values come from, one kind for each coding. Each value reader gives
// kValue, kOob or a negative result for broken data; Park hands the decoding state back to
// the coders of the region before a refinement reads from them, Resume takes it up again.
class HuffmanSource {
 public:
  HuffmanSource(const TextRegionParams& p, Jbig2HuffmanBitReader* reader)
      : p_(p), reader_(reader) {}
  int32_t Dt(int32_t* v) { return p_.tables.DT->Decode(reader_, v); }
  int32_t Fs(int32_t* v) { return p_.tables.FS->Decode(reader_, v); }
  int32_t Ds(int32_t* v) { return p_.tables.DS->Decode(reader_, v); }
  int32_t It(uint32_t logStrips, int64_t* t) {
    uint32_t bits = 0;
    if (!reader_->Read(logStrips, &bits)) return -1;
    *t = bits;
    return kValue;
  }
  int32_t Id(uint32_t* id) {
    if (!p_.SBSYMCODES) return reader_->Read(p_.SBSYMCODELEN, id) ? kValue : -1;
    int32_t v = 0;
    if (p_.SBSYMCODES->Decode(reader_, &v) != kValue || v < 0) return -1;
    *id = static_cast<uint32_t>(v);
    return kValue;
  }
  int32_t Ri(int32_t* v) {
    uint32_t bit = 0;
    if (!reader_->Read(1, &bit)) return -1;
    *v = static_cast<int32_t>(bit);
    return kValue;
  }
  void Park() {}
  void Resume() {}

 private:
  const TextRegionParams& p_;
  Jbig2HuffmanBitReader* reader_;
};

// Arithmetic coding decodes on a local copy of the region's MQ decoder from one refinement
// (or the region's start) to the next: the copy stays in registers, where the decoder the
// procedures share would be loaded and stored again for every value.
class ArithSource {
 public:
  explicit ArithSource(Jbig2TextArithDecoders* ia) : ia_(ia), d_(*ia->mq) {}
  PDFC_MQ_INLINE int32_t Dt(int32_t* v) { return ia_->IADT.DecodeLocal(&d_, v); }
  PDFC_MQ_INLINE int32_t Fs(int32_t* v) { return ia_->IAFS.DecodeLocal(&d_, v); }
  PDFC_MQ_INLINE int32_t Ds(int32_t* v) { return ia_->IADS.DecodeLocal(&d_, v); }
  PDFC_MQ_INLINE int32_t It(uint32_t, int64_t* t) {
    int32_t v = 0;
    const int32_t r = ia_->IAIT.DecodeLocal(&d_, &v);
    *t = v;
    return r;
  }
  PDFC_MQ_INLINE int32_t Id(uint32_t* id) {
    *id = ia_->IAID.DecodeLocal(&d_);
    return kValue;
  }
  PDFC_MQ_INLINE int32_t Ri(int32_t* v) { return ia_->IARI.DecodeLocal(&d_, v); }
  void Park() { *ia_->mq = d_; }
  void Resume() { d_ = *ia_->mq; }

 private:
  Jbig2TextArithDecoders* ia_;
  Jbig2MqDecoder d_;
};

class TextRegionDecoder {
 public:
  TextRegionDecoder(const TextRegionParams& p, Jbig2TextCoders* coders, DJBig2Image* region)
      : p_(p), c_(*coders), region_(region) {
    const uint64_t pixels = uint64_t{region->width} * region->height;
    instanceLimit_ = pixels / kPixelsPerInstance + kInstanceSlack;
    composeLimit_ = PixelBound(pixels);
    refineLimit_ = PixelBound(pixels);
  }

  int32_t Run();

 private:
  bool CodersFit() const;
  template <typename Source>
  int32_t Instances(Source* in);
  // A value that may not be out of band: 0 or -1.
  static int32_t Plain(int32_t result) { return result == kValue ? 0 : -1; }
  using IntDecoder = Jbig2IntDecoder Jbig2TextArithDecoders::*;
  // A refinement value, from the shared decoder.
  int32_t RefinementValue(const Jbig2HuffmanTable* table, IntDecoder ia, int32_t* v) {
    if (p_.SBHUFF) return Plain(table->Decode(c_.reader, v));
    return Plain((c_.arith->*ia).Decode(c_.arith->mq, v));
  }
  // These take the source in registers: inlined, so that its address is never taken.
  template <typename Source>
  PDFC_MQ_INLINE int32_t StripDelta(Source* in, int64_t* dt);
  // The instance's bitmap: the symbol itself or its refinement in `refined`.
  template <typename Source>
  PDFC_MQ_INLINE int32_t InstanceBitmap(Source* in, uint32_t id, Jbig2Bitmap* refined,
                                        const DJBig2Image** bitmap);
  int32_t Refine(const DJBig2Image& symbol, Jbig2Bitmap* refined);
  // Puts the bitmap at its place for S and T, moving CURS on: 0, or -1 past the bound.
  int32_t Draw(const DJBig2Image& bitmap, int64_t* curS, int64_t t);

  const TextRegionParams& p_;
  Jbig2TextCoders& c_;
  DJBig2Image* region_;
  uint32_t logStrips_ = 0;
  uint64_t instanceLimit_ = 0;
  uint64_t composeLimit_ = 0;
  uint64_t refineLimit_ = 0;
  uint64_t composed_ = 0;
  uint64_t refinedPixels_ = 0;
};

bool TextRegionDecoder::CodersFit() const {
  if (p_.SBHUFF) {
    const Jbig2TextHuffmanTables& t = p_.tables;
    if (!c_.reader || !t.FS || !t.DS || !t.DT) return false;
    if (p_.SBREFINE && (!t.RDW || !t.RDH || !t.RDX || !t.RDY || !t.RSIZE)) return false;
  } else if (!c_.arith || !c_.arith->mq) {
    return false;
  }
  if (p_.SBREFINE && (!c_.refinementContexts || RefinementContextCount(p_.SBRTEMPLATE) == 0))
    return false;
  return p_.SBNUMSYMS == 0 || p_.SBSYMS;
}

template <typename Source>
PDFC_MQ_INLINE int32_t TextRegionDecoder::StripDelta(Source* in, int64_t* dt) {
  int32_t v = 0;
  if (Plain(in->Dt(&v)) < 0) return -1;
  *dt = int64_t{v} * p_.SBSTRIPS;
  return 0;
}

template <typename Source>
PDFC_MQ_INLINE int32_t TextRegionDecoder::InstanceBitmap(Source* in, uint32_t id,
                                                         Jbig2Bitmap* refined,
                                                         const DJBig2Image** bitmap) {
  const DJBig2Image* symbol = p_.SBSYMS[id];
  if (!symbol) return -1;
  int32_t refine = 0;
  if (p_.SBREFINE && Plain(in->Ri(&refine)) < 0) return -1;
  if (!refine) {
    *bitmap = symbol;
    return 0;
  }
  in->Park();
  const int32_t r = Refine(*symbol, refined);
  in->Resume();
  if (r < 0) return -1;
  *bitmap = &refined->image();
  return 0;
}

int32_t TextRegionDecoder::Refine(const DJBig2Image& symbol, Jbig2Bitmap* refined) {
  const Jbig2TextHuffmanTables& t = p_.tables;
  Jbig2TextArithDecoders* a = c_.arith;
  int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0, size = 0;
  if (RefinementValue(t.RDW, &Jbig2TextArithDecoders::IARDW, &rdw) < 0 ||
      RefinementValue(t.RDH, &Jbig2TextArithDecoders::IARDH, &rdh) < 0 ||
      RefinementValue(t.RDX, &Jbig2TextArithDecoders::IARDX, &rdx) < 0 ||
      RefinementValue(t.RDY, &Jbig2TextArithDecoders::IARDY, &rdy) < 0)
    return -1;
  if (p_.SBHUFF && (t.RSIZE->Decode(c_.reader, &size) != kValue || size < 0)) return -1;

  const int64_t width = int64_t{symbol.width} + rdw, height = int64_t{symbol.height} + rdh;
  if (width < 0 || height < 0 || width > UINT32_MAX || height > UINT32_MAX) return -1;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (pixels > refineLimit_ - refinedPixels_) return -1;
  refinedPixels_ += pixels;

  RefinementRegionParams r;
  r.GRTEMPLATE = p_.SBRTEMPLATE;
  r.TPGRON = false;
  r.GRREFERENCE = &symbol;
  const int64_t dx = FloorHalf(rdw) + rdx, dy = FloorHalf(rdh) + rdy;
  if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return -1;
  r.GRREFERENCEDX = static_cast<int32_t>(dx);
  r.GRREFERENCEDY = static_cast<int32_t>(dy);
  for (int i = 0; i < 4; ++i) r.GRAT[i] = p_.SBRAT[i];
  if (refined->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height)) < 0) return -1;
  if (!p_.SBHUFF) return DecodeRefinementArith(r, c_.refinementContexts, a->mq, &refined->image());
  // Huffman data carries the refinement as `size` arithmetic-coded bytes of its own.
  size_t taken = 0;
  const uint8_t* bytes = c_.reader->TakeBytes(static_cast<uint32_t>(size), &taken);
  Jbig2MqDecoder mq;
  mq.Init(bytes, taken);
  return DecodeRefinementArith(r, c_.refinementContexts, &mq, &refined->image());
}

int32_t TextRegionDecoder::Draw(const DJBig2Image& bitmap, int64_t* curS, int64_t t) {
  const int64_t w = bitmap.width, h = bitmap.height;
  const bool top = p_.REFCORNER & 1, right = p_.REFCORNER & 2;
  // CURS moves to the instance's reference corner before it is drawn and on to its far
  // edge after, along S: columns, or rows when transposed.
  if (!p_.TRANSPOSED && right) *curS += w - 1;
  if (p_.TRANSPOSED && !top) *curS += h - 1;
  const int64_t s = *curS;
  const int64_t refX = p_.TRANSPOSED ? t : s, refY = p_.TRANSPOSED ? s : t;
  const int64_t x = right ? refX - w + 1 : refX, y = top ? refY : refY - h + 1;
  if (!p_.TRANSPOSED && !right) *curS += w - 1;
  if (p_.TRANSPOSED && top) *curS += h - 1;

  const uint64_t pixels = Overlap(x, y, w, h, region_->width, region_->height);
  if (pixels > composeLimit_ - composed_) return -1;
  composed_ += pixels;
  if (pixels) Jbig2Compose(region_, bitmap, x, y, p_.SBCOMBOP);
  return 0;
}

int32_t TextRegionDecoder::Run() {
  if (!CodersFit()) return -1;
  switch (p_.SBSTRIPS) {
    case 1:
      logStrips_ = 0;
      break;
    case 2:
      logStrips_ = 1;
      break;
    case 4:
      logStrips_ = 2;
      break;
    case 8:
      logStrips_ = 3;
      break;
    default:
      return -1;
  }
  if (p_.SBDEFPIXEL) Jbig2ImageFill(region_, 1);  // made white
  if (p_.SBHUFF) {
    HuffmanSource in(p_, c_.reader);
    return Instances(&in);
  }
  ArithSource in(c_.arith);
  const int32_t r = Instances(&in);
  in.Park();
  return r;
}

template <typename Source>
int32_t TextRegionDecoder::Instances(Source* in) {
  int64_t dt = 0;
  if (StripDelta(in, &dt) < 0) return -1;
  int64_t stripT = -dt, firstS = 0;
  uint64_t instances = 0;
  Jbig2Bitmap refined;
  while (instances < p_.SBNUMINSTANCES) {
    if (StripDelta(in, &dt) < 0) return -1;
    stripT += dt;
    if (OutOfReach(stripT)) return -1;
    int64_t curS = 0;
    // A strip ends with an out-of-band S difference, also after the last instance.
    for (bool first = true;; first = false) {
      int32_t ds = 0;
      if (first) {
        if (Plain(in->Fs(&ds)) < 0) return -1;
        firstS += ds;
        curS = firstS;
      } else {
        const int32_t r = in->Ds(&ds);
        if (r == kOob) break;
        if (r != kValue) return -1;
        curS += int64_t{ds} + p_.SBDSOFFSET;
      }
      if (OutOfReach(firstS) || OutOfReach(curS)) return -1;
      int64_t curT = 0;
      if (p_.SBSTRIPS != 1 && Plain(in->It(logStrips_, &curT)) < 0) return -1;
      uint32_t id = 0;
      if (Plain(in->Id(&id)) < 0 || id >= p_.SBNUMSYMS) return -1;
      const DJBig2Image* bitmap = nullptr;
      if (InstanceBitmap(in, id, &refined, &bitmap) < 0 || Draw(*bitmap, &curS, stripT + curT) < 0)
        return -1;
      if (++instances > instanceLimit_) return -1;
    }
  }
  return 0;
}

}  // namespace

int32_t DecodeTextRegion(const TextRegionParams& p, Jbig2TextCoders* coders, DJBig2Image* region) {
  if (!coders || !region) return -1;
  return TextRegionDecoder(p, coders, region).Run();
}

}  // namespace pdfcodecs
