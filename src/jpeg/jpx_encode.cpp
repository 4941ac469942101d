// JPEG2000::Encode: 1- or 3-component images through OpenJPEG, at a target size of
// quality percent of the raw size.
#include <algorithm>
#include <cstring>

#include "jpeg/jpx_callback_stream.h"
#include "jpeg/jpx_opj.h"
#include "pdfcodecs/jpx.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kMaxResolutions = 6;  // OpenJPEG's default number of resolutions

bool ValidParameters(JPEG2000::JPEG2000_Fmt fmt, uint32_t bpp, uint32_t components) {
  return (bpp == 1 || bpp == 8 || bpp == 24) && (components == 1 || components == 3) &&
         (fmt == JPEG2000::kFmtJP2 || fmt == JPEG2000::kFmtCodestream);
}

OpjImage MakeImage(uint32_t width, uint32_t height, uint32_t bpp, uint32_t components) {
  opj_image_cmptparm_t parms[3];
  std::memset(parms, 0, sizeof parms);
  for (uint32_t i = 0; i < components; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = width;
    parms[i].h = height;
    parms[i].prec = bpp == 1 ? 1 : 8;
    parms[i].sgnd = 0;
  }
  OpjImage image(
      opj_image_create(components, parms, components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (image) {
    image->x1 = width;
    image->y1 = height;
  }
  return image;
}

// Rows of B, G, R bytes into components 2, 1, 0; single bytes into component 0 (a 1-bit
// sample is 1 where its byte is not 0).
void FillImage(opj_image_t& image, const unsigned char* data, uint32_t bpp) {
  const size_t pixels = size_t{image.comps[0].w} * image.comps[0].h;
  if (image.numcomps == 3) {
    OPJ_INT32* r = image.comps[0].data;
    OPJ_INT32* g = image.comps[1].data;
    OPJ_INT32* b = image.comps[2].data;
    for (size_t i = 0; i < pixels; ++i, data += 3) {
      b[i] = data[0];
      g[i] = data[1];
      r[i] = data[2];
    }
    if (bpp == 1)
      for (OPJ_INT32* c : {r, g, b})
        for (size_t i = 0; i < pixels; ++i) c[i] = c[i] != 0;
    return;
  }
  OPJ_INT32* grey = image.comps[0].data;
  for (size_t i = 0; i < pixels; ++i) grey[i] = bpp == 1 ? data[i] != 0 : data[i];
}

// OpenJPEG's rate is a compression ratio: the target size quality % of the raw size is the
// ratio 100 / quality. From 100 on nothing is cut (lossless).
void SetParameters(opj_cparameters_t* p, const opj_image_t& image, uint32_t quality) {
  opj_set_default_encoder_parameters(p);
  p->tcp_numlayers = 1;
  p->cp_disto_alloc = 1;
  p->tcp_rates[0] = quality >= 100 ? 0.0f : 100.0f / static_cast<float>(std::max(quality, 1u));
  p->tcp_mct = image.numcomps == 3 ? 1 : 0;
  // Each resolution halves the image: a small image has fewer.
  const uint32_t side = std::min(image.comps[0].w, image.comps[0].h);
  p->numresolution = 1;
  while (p->numresolution < static_cast<int>(kMaxResolutions) && (side >> p->numresolution) > 0)
    ++p->numresolution;
}

bool Compress(opj_codec_t* codec, opj_image_t* image, opj_stream_t* stream) {
  return opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
}

}  // namespace

int32_t JPEG2000::Encode(JPEG2000_Fmt fmt, uint32_t width, uint32_t height, uint32_t bpp,
                         uint32_t components, unsigned char* data, uint32_t quality) {
  if (!data) return kErrArgument;
  if (!ValidParameters(fmt, bpp, components)) return kErrFormat;
  if (width == 0 || height == 0) return kErrFormat;
  JpxCallbackPosition position{this};
  OpjStream stream = MakeJpxOutputStream(&position);
  if (!stream) return kErrNoMemory;
  OpjImage image = MakeImage(width, height, bpp, components);
  if (!image) return kErrFormat;
  FillImage(*image, data, bpp);
  opj_cparameters_t parameters;
  SetParameters(&parameters, *image, quality);
  OpjCodec codec(opj_create_compress(fmt == kFmtJP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return kErrFormat;
  OpjSilence(codec.get());
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) return kErrFormat;
  if (!Compress(codec.get(), image.get(), stream.get())) return kErrFormat;
  return kDone;
}

}  // namespace pdfcodecs
