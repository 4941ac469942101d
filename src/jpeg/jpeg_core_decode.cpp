// JPEG_Core decoding: whole streams (Decode, DecodeImage) and abbreviated streams after a
// tables-only stream (ReadCommonTables, DecodeChunck, FinishDecompress).
#include "jpeg/jpeg_protect.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

// Both choices of libjpeg's output space map a stream's space the same way for grey and
// for the four-component spaces.
bool IsFourComponentSpace(J_COLOR_SPACE space) {
  return space == JCS_CMYK || space == JCS_YCCK;
}

}  // namespace

// Flag 0 keeps the stream's colours (YCbCr and unspecified three-component data as RGB,
// stored B, G, R; YCCK as CMYK); any other flag gives grey, RGB, or CMYK flattened to RGB.
void JPEG_Core::ChooseDecodeOutput(int32_t flag) {
  const J_COLOR_SPACE in = decompressor_.jpeg_color_space;
  rowForm_ = kRowAsIs;
  if (IsFourComponentSpace(in)) {
    decompressor_.out_color_space = JCS_CMYK;
    if (flag != 0) rowForm_ = kRowCmykToRgb;
  } else if (in == JCS_GRAYSCALE) {
    decompressor_.out_color_space = JCS_GRAYSCALE;
  } else if (flag != 0) {
    decompressor_.out_color_space = JCS_RGB;
  } else if (in == JCS_RGB || in == JCS_YCbCr) {
    decompressor_.out_color_space = JCS_EXT_BGR;
  } else {
    decompressor_.out_color_space = in;  // two or five and more components: as stored
  }
}

void JPEG_Core::ChooseChunkOutput(int32_t flag) {
  const J_COLOR_SPACE in = decompressor_.jpeg_color_space;
  rowForm_ = kRowAsIs;
  if (IsFourComponentSpace(in)) {
    decompressor_.out_color_space = JCS_CMYK;
    rowForm_ = kRowCmykToRgb;
  } else if (in == JCS_GRAYSCALE) {
    decompressor_.out_color_space = JCS_GRAYSCALE;
  } else if (flag == 0) {
    decompressor_.out_color_space = JCS_RGB;
  } else {
    decompressor_.out_color_space = in;
    if (in == JCS_YCbCr) rowForm_ = kRowReversed;
  }
}

// Inside a protected step: starts libjpeg's output and makes the one row buffer.
void JPEG_Core::StartRows() {
  Jpeg_start_decompress();
  const JDIMENSION samples =
      decompressor_.output_width * static_cast<JDIMENSION>(decompressor_.output_components);
  sampleRow_ = (*decompressor_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decompressor_),
                                                  JPOOL_IMAGE, samples, 1);
  rowBytes_ = rowForm_ == kRowCmykToRgb ? decompressor_.output_width * 3 : samples;
  rowsDelivered_ = 0;
  startPending_ = 0;
}

// Inside a protected step: one row from libjpeg, converted in place, to DecoderGetData.
void JPEG_Core::DeliverRow() {
  unsigned char* place = rowForm_ == kRowAsIs ? DecoderRowPlace(rowBytes_) : nullptr;
  if (place) {
    JSAMPROW rows[1] = {place};
    Jpeg_read_scanlines(rows, 1);
    ++rowsDelivered_;
    DecoderGetData(place, rowBytes_);
    return;
  }
  Jpeg_read_scanlines(sampleRow_, 1);
  JSAMPLE* row = sampleRow_[0];
  const JDIMENSION width = decompressor_.output_width;
  if (rowForm_ == kRowReversed) {
    for (JDIMENSION x = 0; x < width; ++x, row += 3) {
      const JSAMPLE first = row[0];
      row[0] = row[2];
      row[2] = first;
    }
  } else if (rowForm_ == kRowCmykToRgb) {
    JSAMPLE* out = row;
    for (JDIMENSION x = 0; x < width; ++x, row += 4, out += 3) {
      const uint32_t k = row[3];
      out[0] = static_cast<JSAMPLE>(row[0] * k / 255);
      out[1] = static_cast<JSAMPLE>(row[1] * k / 255);
      out[2] = static_cast<JSAMPLE>(row[2] * k / 255);
    }
  }
  ++rowsDelivered_;
  DecoderGetData(sampleRow_[0], rowBytes_);
}

bool JPEG_Core::RowsRemain() const {
  return decompressor_.output_scanline < decompressor_.output_height;
}

// After the last row: libjpeg reads to the end of the image and the stream is done.
void JPEG_Core::FinishImage() {
  ReleaseDecompressor();
  pageInfoRead_ = 0;
}

int32_t JPEG_Core::Decode(int32_t flag, uint32_t rows) {
  if (pageInfoRead_ == 0 && ReadPageInfo(nullptr, nullptr, nullptr) != kDone) return kErrHeader;
  struct Step {
    JPEG_Core* core;
    int32_t flag;
    uint32_t rows;
    bool countRanOut;
    static void Run(void* p) {
      auto* s = static_cast<Step*>(p);
      JPEG_Core* core = s->core;
      if (core->startPending_ != 0) {
        core->ChooseDecodeOutput(s->flag);
        core->StartRows();
      }
      bool delivered = false;
      while (s->rows > 0 && core->RowsRemain()) {
        core->DeliverRow();
        --s->rows;
        delivered = true;
      }
      // A call that used up its count stops there, even at the last row; the next call
      // finishes the image.
      s->countRanOut = s->rows == 0 && (delivered || core->RowsRemain());
      if (!s->countRanOut) core->Jpeg_finish_decompress();
    }
  };
  Step step{this, flag, rows, false};
  if (!RunProtected(this, Step::Run, &step)) {
    // What was delivered stands; an image that gave no row at all has failed.
    const bool anyRow = rowsDelivered_ > 0;
    FinishImage();
    return step.rows > 0 && anyRow ? kDone : kErrJpegDecode;
  }
  if (step.countRanOut) return kOk;
  FinishImage();
  return kDone;
}

int32_t JPEG_Core::DecodeImage(DSIO*, DSIO*, JPEG_COLOR_SPACE space) {
  if (space < kJcsUnknown || space > kJcsYCCK) return kErrArgument;
  if (pageInfoRead_ == 0 && ReadPageInfo(nullptr, nullptr, nullptr) != kDone) return kErrHeader;
  struct Step {
    JPEG_Core* core;
    JPEG_COLOR_SPACE space;
    static void Run(void* p) {
      auto* s = static_cast<Step*>(p);
      JPEG_Core* core = s->core;
      if (core->startPending_ != 0) {
        core->decompressor_.out_color_space =
            s->space == kJcsRGB ? JCS_EXT_BGR : static_cast<J_COLOR_SPACE>(s->space);
        core->rowForm_ = kRowAsIs;
        core->StartRows();
      }
      while (core->RowsRemain()) core->DeliverRow();
      core->Jpeg_finish_decompress();
    }
  };
  Step step{this, space};
  const bool ok = RunProtected(this, Step::Run, &step);
  FinishImage();
  return ok ? kDone : kErrJpegDecode;
}

int32_t JPEG_Core::ReadCommonTables() {
  if (!StartDecompressor()) return kErrJpegDecode;
  tablesRead_ = 1;
  return kDone;
}

int32_t JPEG_Core::DecodeChunck(uint32_t, uint32_t, int32_t flag) {
  if (tablesRead_ == 0 && ReadCommonTables() != kDone) return kErrJpegDecode;
  struct Step {
    JPEG_Core* core;
    int32_t flag;
    static void Run(void* p) {
      auto* s = static_cast<Step*>(p);
      JPEG_Core* core = s->core;
      if (core->Jpeg_read_header(0) == JPEG_HEADER_TABLES_ONLY) return;
      core->ReadHeaderFields();
      core->FollowFramePrecision();
      core->ChooseChunkOutput(s->flag);
      core->StartRows();
      while (core->RowsRemain()) core->DeliverRow();
      core->Jpeg_finish_decompress();
      core->sampleRow_ = nullptr;  // went with the image pool
    }
  };
  Step step{this, flag};
  if (RunProtected(this, Step::Run, &step)) return kDone;
  ReleaseDecompressor();
  tablesRead_ = 0;
  return kErrJpegDecode;
}

int32_t JPEG_Core::FinishDecompress() {
  ReleaseDecompressor();
  tablesRead_ = 0;
  pageInfoRead_ = 0;
  return kDone;
}

}  // namespace pdfcodecs
