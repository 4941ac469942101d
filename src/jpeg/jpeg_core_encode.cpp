// JPEG_Core encoding: complete baseline streams (Encode) and the pair of a tables-only
// stream and abbreviated image streams (EncodeTables, EncodeData).
#include <cstring>

#include "jpeg/jpeg_protect.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Inside a protected step: a compressor for rows of R, G, B (colour not 0) or grey bytes,
// baseline, with libjpeg's default tables scaled to `quality`.
void JPEG_Core::SetUpCompressor(uint32_t colour, uint32_t width, uint32_t height,
                                unsigned char quality, bool withResolution) {
  Jpeg_create_compress();
  compressor_.mem->max_memory_to_use = memoryLimit_;
  d_dst_init_dst(&compressor_);
  InitializeBits(reinterpret_cast<j_common_ptr>(&compressor_));
  colour_ = colour;
  compressor_.image_width = width;
  compressor_.image_height = height;
  compressor_.input_components = colour != 0 ? 3 : 1;
  compressor_.in_color_space = colour != 0 ? JCS_RGB : JCS_GRAYSCALE;
  rowBytes_ = static_cast<uint32_t>(static_cast<uint64_t>(width) * compressor_.input_components);
  Jpeg_set_defaults();
  InitializeBits(reinterpret_cast<j_common_ptr>(&compressor_));  // the defaults reset it
  if (withResolution && xResolution_ > 1 && yResolution_ > 1) {
    compressor_.density_unit = 1;
    compressor_.X_density = static_cast<UINT16>(xResolution_ > 0xFFFF ? 0xFFFF : xResolution_);
    compressor_.Y_density = static_cast<UINT16>(yResolution_ > 0xFFFF ? 0xFFFF : yResolution_);
  }
  Jpeg_set_quality(quality, 1);
}

// Inside a protected step: every row from EncoderGetData through libjpeg. libjpeg checks
// the image size when it starts, before the row buffer is made.
void JPEG_Core::WriteRows(unsigned char writeAllTables) {
  Jpeg_start_compress(writeAllTables);
  JSAMPARRAY row = (*compressor_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&compressor_),
                                                    JPOOL_IMAGE, rowBytes_, 1);
  while (compressor_.next_scanline < compressor_.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW place = const_cast<JSAMPROW>(EncoderRowPlace(rowBytes_));
    if (!place) EncoderGetData(row[0], rowBytes_);
    Jpeg_write_scanlines(place ? &place : row, 1);
  }
  Jpeg_finish_compress();
}

void JPEG_Core::BeginCompressor() {
  ReleaseCompressor();
  std::memset(&compressor_, 0, sizeof compressor_);
  d_err_init(&errorManager_);
  compressor_.err = &errorManager_;
  compressor_.client_data = this;
  compressorLive_ = true;
}

int32_t JPEG_Core::FailEncoding() {
  ReleaseCompressor();
  return kErrFormat;
}

// A fresh compressor set up and run to the end of a complete image, or of a tables-only
// stream; false when libjpeg failed.
bool JPEG_Core::Compress(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality,
                         bool tablesOnly) {
  BeginCompressor();
  struct Step {
    JPEG_Core* core;
    uint32_t colour, width, height;
    unsigned char quality;
    bool tablesOnly;
    static void Run(void* p) {
      auto* s = static_cast<Step*>(p);
      s->core->SetUpCompressor(s->colour, s->width, s->height, s->quality, !s->tablesOnly);
      if (s->tablesOnly)
        s->core->Jpeg_write_tables();
      else
        s->core->WriteRows(1);
    }
  };
  Step step{this, colour, width, height, quality, tablesOnly};
  return RunProtected(this, Step::Run, &step);
}

int32_t JPEG_Core::Encode(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality) {
  if (!Compress(colour, width, height, quality, false)) return FailEncoding();
  ReleaseCompressor();
  return kDone;
}

// The compressor stays, with its tables marked as written, for EncodeData.
int32_t JPEG_Core::EncodeTables(uint32_t colour, uint32_t width, uint32_t height,
                                unsigned char quality) {
  if (!Compress(colour, width, height, quality, true)) return FailEncoding();
  return kDone;
}

int32_t JPEG_Core::EncodeData() {
  if (!compressorLive_) return kErrFormat;
  struct Step {
    static void Run(void* p) { static_cast<JPEG_Core*>(p)->WriteRows(0); }
  };
  if (!RunProtected(this, Step::Run, this)) return FailEncoding();
  ReleaseCompressor();
  return kDone;
}

}  // namespace pdfcodecs
