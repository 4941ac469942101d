/*
 * Decodes a JPEG 2000 image in two steps that share the stream, codec and image held by
 * JpxDecoding. Decode uses these without checking them, so ReadHeader must have returned kOk
 * first. The declared size is checked between the two, which refuses an oversized image before
 * opj_decode runs.
 */
#include "jpeg/jpx_decoding.h"

#include "jpeg/jpx_header.h"
#include "pdfcodecs/dsio.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// The format of the bytes at the input's start; the input is left there.
JPEG2000::JPEG2000_Fmt DetectFormat(JPEG2000& codec) {
  uint8_t head[kJpxSignatureBytes];
  if (codec.Input_Seek(0, kSeekSet) != 0) return JPEG2000::kFmtUnknown;
  return JpxFormatOf(head, PeekJpxHead(codec, head));
}

bool AreaFits(const opj_image_t& image, uint64_t maxSamples) {
  if (image.x1 <= image.x0 || image.y1 <= image.y0) return false;
  const uint64_t area = static_cast<uint64_t>(image.x1 - image.x0) * (image.y1 - image.y0);
  // Dividing the limit avoids overflow in area times components: 2^28 samples allow 89478485
  // pixels with three components. The caller has already refused zero components.
  return area <= maxSamples / image.numcomps;
}

// Every component holds its samples, and none is larger than the image area.
bool ComponentsHoldData(const opj_image_t& image) {
  // Subsampled components may be smaller than the image area, so w and h are only bounded from
  // above.
  for (uint32_t i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (!c.data || c.w == 0 || c.h == 0 || c.w > image.x1 - image.x0 || c.h > image.y1 - image.y0 ||
        c.prec == 0 || c.prec > 31)
      return false;
  }
  return true;
}

}  // namespace

int32_t JpxDecoding::ReadHeader(uint64_t maxSamples) {
  const JPEG2000::JPEG2000_Fmt format = DetectFormat(*position_.codec);
  stream_ = MakeJpxInputStream(&position_);
  if (!stream_) return kErrNoMemory;
  if (format == JPEG2000::kFmtUnknown) return kErrHeader;
  codec_.reset(opj_create_decompress(format == JPEG2000::kFmtJP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec_) return kErrHeader;
  OpjSilence(codec_.get());
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec_.get(), &parameters)) return kErrHeader;
  opj_image_t* image = nullptr;
  const bool read = opj_read_header(stream_.get(), codec_.get(), &image);
  // Taken over before the result is tested, so an image returned along with a failure is still
  // released.
  image_.reset(image);
  if (!read || !image_ || image_->numcomps == 0) return kErrHeader;
  if (image_->numcomps > kJpxMaxComponents) return kErrFormat;
  if (!AreaFits(*image_, maxSamples)) return kErrHeader;
  return kOk;
}

int32_t JpxDecoding::Decode() {
  // Failing to finish the stream counts as a failed decode, even when opj_decode itself succeeded.
  if (!opj_decode(codec_.get(), stream_.get(), image_.get()) ||
      !opj_end_decompress(codec_.get(), stream_.get()))
    return kErrHeader;
  // A JP2 palette or channel definition may change the components after the header.
  if (image_->numcomps == 0 || image_->numcomps > kJpxMaxComponents) return kErrFormat;
  if (!ComponentsHoldData(*image_)) return kErrHeader;
  return kOk;
}

}  // namespace pdfcodecs
