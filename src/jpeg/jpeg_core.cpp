// JPEG_Core: life cycle, settings, the libjpeg managers and the one-call wrappers.
#include <cstring>

#include "jpeg/jpeg_protect.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

// The source and destination managers: libjpeg's fields first, so libjpeg's pointer to them
// is a pointer to the whole record.
// The source reads ahead several blocks: libjpeg-turbo decodes an MCU on its fast path only
// while a few hundred bytes are buffered, so a lone block would send its last eighth down
// the slow path. The callback still moves one block at a time.
constexpr uint32_t kSourceBlocks = JPEG_Core::kReadAhead / JPEG_Core::kBlockSize;
// Wraps libjpeg's compressor and decompressor in one object whose data moves through virtual
// callbacks. The source manager pulls blocks from DecoderFillData and the destination manager
// pushes them to EncoderWriteData, each finding its object through the core pointer stored behind
// libjpeg's fields. StartDecompressor creates the decompressor and installs the error and source
// managers; header reading follows, with failures caught by RunProtected. The live flags record
// which libjpeg objects must be destroyed.
struct SourceManager {
  jpeg_source_mgr pub;
  JPEG_Core* core;
  JOCTET buffer[JPEG_Core::kBlockSize * kSourceBlocks];
};
// Holds a single block: it goes out whole when full, and the remainder goes out when compression
// ends.
struct DestinationManager {
  jpeg_destination_mgr pub;
  JPEG_Core* core;
  JOCTET buffer[JPEG_Core::kBlockSize];
};

// Stands in for the data's end, so libjpeg finishes the image with what it has.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

JPEG_Core::JPEG_Core() {
  ResetState();
}

JPEG_Core::JPEG_Core(const JPEG_Core& other) {
  ResetState();
  // Only settings are copied. The libjpeg objects hold pointers into their own pools and back to
  // their owner, so a copy starts without any.
  CopySettings(other);
}

JPEG_Core& JPEG_Core::operator=(const JPEG_Core& other) {
  if (this != &other) {
    // Both releases must precede ResetState, which zeroes the libjpeg structures and live flags;
    // afterwards their memory could no longer be found.
    ReleaseDecompressor();
    ReleaseCompressor();
    ResetState();
    CopySettings(other);
  }
  return *this;
}

JPEG_Core::~JPEG_Core() {
  ReleaseDecompressor();
  ReleaseCompressor();
}

void JPEG_Core::ResetState() {
  // Overwrites without freeing, so no libjpeg object may be alive here.
  std::memset(&decompressor_, 0, sizeof decompressor_);
  std::memset(&compressor_, 0, sizeof compressor_);
  std::memset(&errorManager_, 0, sizeof errorManager_);
  colour_ = width_ = height_ = 0;
  tablesRead_ = pageInfoRead_ = startPending_ = 0;
  xResolution_ = yResolution_ = 0;
  bits_ = 8;
  sampleRow_ = nullptr;
  rowBytes_ = rowsDelivered_ = 0;
  decompressorLive_ = compressorLive_ = false;
  rowForm_ = kRowAsIs;
  jumpTarget_ = nullptr;
  memoryLimit_ = kDefaultMemoryLimit;
}

void JPEG_Core::CopySettings(const JPEG_Core& other) {
  // Image size and the progress flags stay reset, so the copy has to read a header of its own.
  bits_ = other.bits_;
  xResolution_ = other.xResolution_;
  yResolution_ = other.yResolution_;
  colour_ = other.colour_;
  memoryLimit_ = other.memoryLimit_;
}

bool JPEG_Core::Supports12Bit() {
  return false;
}

void JPEG_Core::SetBits(uint32_t bits) {
  bits_ = bits;
}

void JPEG_Core::InitializeBits(jpeg_common_struct* info) {
  // A decompressor takes its precision from the frame; a compressor is told. libjpeg refuses
  // a precision it was not built for when compression starts.
  if (!info->is_decompressor) reinterpret_cast<j_compress_ptr>(info)->data_precision = bits_;
}

// --- callbacks: the base class has no data of its own ---------------------------------------

void JPEG_Core::EncoderWriteData(unsigned char*, uint32_t) {}
void JPEG_Core::EncoderGetData(unsigned char*, uint32_t) {}
// Returning 0 means no data, which fill_input_buffer answers with an end-of-image marker.
uint32_t JPEG_Core::DecoderFillData(unsigned char*, uint32_t) {
  return 0;
}
void JPEG_Core::DecoderGetData(unsigned char*, uint32_t) {}

unsigned char* JPEG_Core::DecoderRowPlace(uint32_t) {
  return nullptr;
}

const unsigned char* JPEG_Core::EncoderRowPlace(uint32_t) {
  return nullptr;
}

// --- source manager -------------------------------------------------------------------------

void JPEG_Core::d_src_init_src(jpeg_decompress_struct* info) {
  if (info->src == nullptr) {
    // The permanent pool lasts until the decompressor is destroyed, so the record is allocated
    // once per object and needs no free of its own.
    void* block = (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT,
                                            sizeof(SourceManager));
    info->src = static_cast<jpeg_source_mgr*>(block);
  }
  auto* src = reinterpret_cast<SourceManager*>(info->src);
  src->core = this;
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = Jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  // An empty buffer makes libjpeg call fill_input_buffer at its first read, so no data is
  // requested before then.
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
}

void JPEG_Core::init_source(j_decompress_ptr) {}
void JPEG_Core::term_source(j_decompress_ptr) {}

boolean JPEG_Core::fill_input_buffer(j_decompress_ptr info) {
  auto* src = reinterpret_cast<SourceManager*>(info->src);
  size_t got = 0;
  // Full blocks are packed one after another; a short one ends the loop. Two full blocks and one
  // of 10 bytes give 2 * kBlockSize + 10.
  for (uint32_t block = 0; block < kSourceBlocks; ++block) {
    uint32_t n = src->core->DecoderFillData(src->buffer + got, kBlockSize);
    if (n > kBlockSize) n = kBlockSize;  // a callback never makes libjpeg read past the block
    got += n;
    if (n < kBlockSize) break;  // the data ends, or this is all there is for now
  }
  // Only a fill without a single byte counts as the end; a short one is delivered first. Further
  // calls supply the marker again, so libjpeg always gets something to read.
  if (got == 0) {
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
  } else {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
  }
  // FALSE would tell libjpeg to suspend, which the calls here do not provide for.
  return TRUE;
}

void JPEG_Core::skip_input_data(j_decompress_ptr info, JpegSkipCount count) {
  jpeg_source_mgr* src = info->src;
  // Must come before the cast, which would turn a negative count into a huge one.
  if (count <= 0) return;
  size_t left = static_cast<size_t>(count);
  // Skipping 100 bytes with 30 buffered leaves 70 to take from the next fill. Past the end of the
  // data each fill still yields the two marker bytes, so the loop finishes.
  while (left > src->bytes_in_buffer) {
    left -= src->bytes_in_buffer;
    fill_input_buffer(info);
  }
  src->next_input_byte += left;
  src->bytes_in_buffer -= left;
}

boolean JPEG_Core::Jpeg_resync_to_restart(j_decompress_ptr info, int desired) {
  return jpeg_resync_to_restart(info, desired);
}

// --- destination manager --------------------------------------------------------------------

void JPEG_Core::d_dst_init_dst(jpeg_compress_struct* info) {
  if (info->dest == nullptr) {
    void* block = (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT,
                                            sizeof(DestinationManager));
    info->dest = static_cast<jpeg_destination_mgr*>(block);
  }
  auto* dst = reinterpret_cast<DestinationManager*>(info->dest);
  dst->core = this;
  // Only the callbacks are installed here; libjpeg calls init_destination when compression starts,
  // and that sets the buffer pointers.
  dst->pub.init_destination = init_destination;
  dst->pub.empty_output_buffer = empty_output_buffer;
  dst->pub.term_destination = term_destination;
}

void JPEG_Core::init_destination(j_compress_ptr info) {
  auto* dst = reinterpret_cast<DestinationManager*>(info->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = kBlockSize;
}

boolean JPEG_Core::empty_output_buffer(j_compress_ptr info) {
  auto* dst = reinterpret_cast<DestinationManager*>(info->dest);
  // libjpeg calls this when the buffer is full and expects all of it to be written, so the size
  // does not depend on free_in_buffer.
  dst->core->EncoderWriteData(dst->buffer, kBlockSize);
  init_destination(info);
  return TRUE;
}

void JPEG_Core::term_destination(j_compress_ptr info) {
  auto* dst = reinterpret_cast<DestinationManager*>(info->dest);
  // The bytes used since the last flush: with 100 still free, kBlockSize - 100 are written. An
  // empty buffer causes no callback.
  const size_t filled = kBlockSize - dst->pub.free_in_buffer;
  if (filled > 0) dst->core->EncoderWriteData(dst->buffer, static_cast<uint32_t>(filled));
  // Marks the buffer empty again, so the tail just written cannot go out twice.
  init_destination(info);
}

// --- error manager: silent; error_exit is beside the setjmp in jpeg_protect.cpp -------------

void JPEG_Core::emit_message(j_common_ptr, int) {}
void JPEG_Core::output_message(j_common_ptr) {}
void JPEG_Core::format_message(j_common_ptr, char* buffer) {
  // Callers of the formatter still get a terminated, empty string.
  if (buffer != nullptr) buffer[0] = '\0';
}
void JPEG_Core::reset_error_mgr(j_common_ptr info) {
  info->err->num_warnings = 0;
  info->err->msg_code = 0;
}

void JPEG_Core::d_err_init(jpeg_error_mgr* err) {
  // This leaves libjpeg's message tables null, which works because format_message here never looks
  // up a text.
  std::memset(err, 0, sizeof *err);
  // libjpeg requires that error_exit does not return to it, so a libjpeg call that can fail has to
  // run under RunProtected.
  err->error_exit = error_exit;
  // libjpeg leaves the counting of warnings to this callback; as it does nothing, num_warnings
  // does not grow with damaged data.
  err->emit_message = emit_message;
  err->output_message = output_message;
  err->format_message = format_message;
  err->reset_error_mgr = reset_error_mgr;
}

// --- wrappers -------------------------------------------------------------------------------

void JPEG_Core::Jpeg_create_decompress() {
  // libjpeg compares the version and structure size with its own and reports a mismatch through
  // error_exit, so err must already be set.
  jpeg_CreateDecompress(&decompressor_, JPEG_LIB_VERSION, sizeof decompressor_);
}
void JPEG_Core::Jpeg_create_compress() {
  jpeg_CreateCompress(&compressor_, JPEG_LIB_VERSION, sizeof compressor_);
}
void JPEG_Core::Jpeg_abort(jpeg_common_struct* info) {
  // Ends the current image but keeps the object and its permanent pool for another one.
  jpeg_abort(info);
}
void JPEG_Core::Jpeg_start_decompress() {
  jpeg_start_decompress(&decompressor_);
}
void JPEG_Core::Jpeg_read_scanlines(JSAMPARRAY rows, int32_t count) {
  // The number of rows delivered is not passed on; libjpeg's output_scanline shows how far reading
  // has come.
  jpeg_read_scanlines(&decompressor_, rows, static_cast<JDIMENSION>(count));
}
void JPEG_Core::Jpeg_read_raw_data(JSAMPIMAGE data, int32_t count) {
  jpeg_read_raw_data(&decompressor_, data, static_cast<JDIMENSION>(count));
}
void JPEG_Core::Jpeg_finish_decompress() {
  // libjpeg raises an error here if scanlines are still unread, so an image given up early needs
  // Jpeg_abort or a destroy instead.
  jpeg_finish_decompress(&decompressor_);
}
void JPEG_Core::Jpeg_destroy_decompress() {
  jpeg_destroy_decompress(&decompressor_);
}
void JPEG_Core::Jpeg_destroy_compress() {
  jpeg_destroy_compress(&compressor_);
}
void JPEG_Core::Jpeg_destroy(int32_t compress) {
  // The live flags are not changed here, unlike in ReleaseDecompressor and ReleaseCompressor.
  if (compress != 0)
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&compressor_));
  else
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&decompressor_));
}
int32_t JPEG_Core::Jpeg_read_header(int32_t requireImage) {
  // With a nonzero requireImage, a stream holding only tables is an error; otherwise the return
  // value tells it apart from an image.
  return jpeg_read_header(&decompressor_, requireImage != 0 ? TRUE : FALSE);
}
void JPEG_Core::Jpeg_set_defaults() {
  // libjpeg derives the defaults from in_color_space, so that field must be set before this call.
  jpeg_set_defaults(&compressor_);
}
void JPEG_Core::Jpeg_set_quality(int32_t quality, unsigned char forceBaseline) {
  // Forcing baseline limits the scaled quantization values to 255, which matters at low quality.
  jpeg_set_quality(&compressor_, quality, forceBaseline != 0 ? TRUE : FALSE);
}
void JPEG_Core::Jpeg_suppress_tables(unsigned char suppress) {
  jpeg_suppress_tables(&compressor_, suppress != 0 ? TRUE : FALSE);
}
void JPEG_Core::Jpeg_write_tables() {
  jpeg_write_tables(&compressor_);
}
void JPEG_Core::Jpeg_set_colorspace(J_COLOR_SPACE space) {
  jpeg_set_colorspace(&compressor_, space);
}
void JPEG_Core::Jpeg_start_compress(unsigned char writeAllTables) {
  // A nonzero argument makes libjpeg write every table again, undoing an earlier
  // Jpeg_suppress_tables.
  jpeg_start_compress(&compressor_, writeAllTables != 0 ? TRUE : FALSE);
}
void JPEG_Core::Jpeg_write_scanlines(JSAMPARRAY rows, int32_t count) {
  jpeg_write_scanlines(&compressor_, rows, static_cast<JDIMENSION>(count));
}
void JPEG_Core::Jpeg_write_raw_data(JSAMPIMAGE data, int32_t count) {
  jpeg_write_raw_data(&compressor_, data, static_cast<JDIMENSION>(count));
}
void JPEG_Core::Jpeg_finish_compress() {
  jpeg_finish_compress(&compressor_);
}

// --- the libjpeg objects --------------------------------------------------------------------

// Runs inside a protected step. The object counts as alive before libjpeg touches it, so a
// failure anywhere after this point is cleaned up by jpeg_destroy (safe on a zeroed object).
bool JPEG_Core::StartDecompressor() {
  // Allows a restart at any time: an earlier decompressor is destroyed before its structure is
  // zeroed.
  ReleaseDecompressor();
  std::memset(&decompressor_, 0, sizeof decompressor_);
  d_err_init(&errorManager_);
  // Set before creation, which can already fail; libjpeg keeps err and client_data when it clears
  // the rest of the structure.
  decompressor_.err = &errorManager_;
  decompressor_.client_data = this;
  decompressorLive_ = true;
  struct Step {
    static void Run(void* p) {
      auto* core = static_cast<JPEG_Core*>(p);
      core->Jpeg_create_decompress();
      // Has to follow creation, since that is what sets up the memory manager holding this limit.
      core->decompressor_.mem->max_memory_to_use = core->memoryLimit_;
      core->InitializeBits(reinterpret_cast<j_common_ptr>(&core->decompressor_));
      core->d_src_init_src(&core->decompressor_);
    }
  };
  if (RunProtected(this, Step::Run, this)) return true;
  ReleaseDecompressor();
  return false;
}

void JPEG_Core::ReleaseDecompressor() {
  // The flag decides whether there is anything to destroy, so a second call, or one on a new
  // object, does no libjpeg work.
  if (decompressorLive_) Jpeg_destroy_decompress();
  decompressorLive_ = false;
  sampleRow_ = nullptr;
  startPending_ = 0;
}

void JPEG_Core::ReleaseCompressor() {
  if (compressorLive_) Jpeg_destroy_compress();
  compressorLive_ = false;
}

void JPEG_Core::FollowFramePrecision() {
  const uint32_t precision = static_cast<uint32_t>(decompressor_.data_precision);
  // The frame's precision replaces the setting: after a 12-bit header, bits_ changes from 8 to 12.
  if (precision != bits_) {
    bits_ = precision;
    InitializeBits(reinterpret_cast<j_common_ptr>(&decompressor_));
  }
}

// Colour, size and resolution of the header just read.
void JPEG_Core::ReadHeaderFields() {
  // A flag rather than a component count: 0 for grayscale, 1 for each other colour space, CMYK
  // included.
  colour_ = decompressor_.jpeg_color_space == JCS_GRAYSCALE ? 0 : 1;
  width_ = decompressor_.image_width;
  height_ = decompressor_.image_height;
}

int32_t JPEG_Core::ReadPageInfo(uint32_t* colour, uint32_t* width, uint32_t* height) {
  // After a success the stored values answer later calls, and no more input is read.
  if (pageInfoRead_ == 0) {
    if (!StartDecompressor()) return kErrHeader;
    struct Step {
      static void Run(void* p) {
        auto* core = static_cast<JPEG_Core*>(p);
        // Has to run first, because the three calls after it read the fields it fills in.
        core->Jpeg_read_header(1);
        core->ReadHeaderFields();
        core->ReadResolution();
        core->FollowFramePrecision();
      }
    };
    if (!RunProtected(this, Step::Run, this)) {
      // pageInfoRead_ is still 0, so the next call starts over with a new decompressor.
      ReleaseDecompressor();
      return kErrHeader;
    }
  }
  // Set after StartDecompressor, whose release step clears it. The decompressor stays alive with
  // its header read.
  startPending_ = 1;
  if (colour != nullptr) *colour = colour_;
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  pageInfoRead_ = 1;
  return kDone;
}

// JFIF densities in dots per inch: dots per centimetre are scaled by 2.54, rounded.
void JPEG_Core::ReadResolution() {
  const uint32_t x = decompressor_.X_density;
  const uint32_t y = decompressor_.Y_density;
  switch (decompressor_.density_unit) {
    case 1:
      xResolution_ = x;
      yResolution_ = y;
      break;
    case 2:
      // 118 dots per centimetre give (29972 + 50) / 100 = 300 dots per inch; adding 50 rounds the
      // integer division to the nearest value.
      xResolution_ = (x * 254 + 50) / 100;
      yResolution_ = (y * 254 + 50) / 100;
      break;
    default:
      // In other units the densities give only a pixel aspect ratio, so both results become 1.
      xResolution_ = yResolution_ = 1;
      break;
  }
}

int32_t JPEG_Core::GetStreamInfo(DSIO*, uint32_t& width, uint32_t& height, uint32_t& components,
                                 uint32_t& bits, JPEG_COLOR_SPACE& space) {
  // Replaces any decompressor already in use, so an image being read through this object is lost.
  if (!StartDecompressor()) return kErrHeader;
  struct Step {
    static void Run(void* p) { static_cast<JPEG_Core*>(p)->Jpeg_read_header(1); }
  };
  const bool ok = RunProtected(this, Step::Run, this);
  // The caller's variables are written only after a complete header; on failure they keep their
  // values.
  if (ok) {
    width = decompressor_.image_width;
    height = decompressor_.image_height;
    components = static_cast<uint32_t>(decompressor_.num_components);
    bits = bits_;
    space = static_cast<JPEG_COLOR_SPACE>(decompressor_.jpeg_color_space);
  }
  ReleaseDecompressor();
  // The decompressor behind the stored page info is gone, so ReadPageInfo must read the header
  // anew.
  pageInfoRead_ = 0;
  return ok ? kOk : kErrHeader;
}

}  // namespace pdfcodecs
