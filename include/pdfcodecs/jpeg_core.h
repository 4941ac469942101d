// The JPEG codec on libjpeg, and the DCT stream filters built on it. JPEG_Core does no I/O
// of its own: compressed bytes and rows pass through four virtual callbacks. Samples are
// 8-bit; 12-bit streams decode only where the libjpeg found at configure time offers a
// 12-bit interface (JPEG_Core::Supports12Bit), elsewhere they fail as a header failure.
#ifndef PDFCODECS_JPEG_CORE_H
#define PDFCODECS_JPEG_CORE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <type_traits>

#include <jpeglib.h>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/jpeg_color_space.h"

namespace pdfcodecs {

// Parameter `I` of the function pointer type `F`.
template <size_t I, typename F>
struct JpegParameter;
template <size_t I, typename R, typename... A>
struct JpegParameter<I, R (*)(A...)> {
  using type = std::tuple_element_t<I, std::tuple<A...>>;
};

// The integer types libjpeg's interfaces use for a skip count and a memory destination's
// size, taken from its own declarations: its callbacks must match them exactly.
using JpegSkipCount = typename JpegParameter<1, decltype(jpeg_source_mgr::skip_input_data)>::type;
using JpegMemSize =
    std::remove_pointer_t<typename JpegParameter<2, decltype(&jpeg_mem_dest)>::type>;

class PDFC_API JPEG_Core : public MKAllocated {
 public:
  // libjpeg's memory for one object (whole-image coefficient buffers of progressive and
  // multi-scan streams above all) is capped at this by default; beyond it libjpeg fails.
  static constexpr uint32_t kDefaultMemoryLimit = 512u << 20;
  // Compressed data moves in blocks of this size in both directions.
  static constexpr uint32_t kBlockSize = 4096;
  // The decoder's source buffers this many bytes, read block by block, before libjpeg goes
  // on; the bytes after a stream's end that it read go with the decompressor.
  static constexpr uint32_t kReadAhead = 16 * kBlockSize;

  JPEG_Core();
  // A copy takes the settings (bits, resolution, colour, memory limit) and no libjpeg state:
  // it starts fresh, as a new object does.
  JPEG_Core(const JPEG_Core& other);
  JPEG_Core& operator=(const JPEG_Core& other);
  virtual ~JPEG_Core();

  // Whether this build decodes and encodes 12-bit samples.
  static bool Supports12Bit();

  virtual int32_t Decode(int32_t flag, uint32_t rows);
  virtual int32_t Encode(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality);
  virtual void EncoderWriteData(unsigned char* data, uint32_t len);
  virtual void EncoderGetData(unsigned char* data, uint32_t len);
  virtual uint32_t DecoderFillData(unsigned char* data, uint32_t len);
  virtual void DecoderGetData(unsigned char* data, uint32_t len);
  virtual void d_src_init_src(jpeg_decompress_struct* info);
  virtual void d_dst_init_dst(jpeg_compress_struct* info);
  // Where libjpeg may decode the next row of `len` bytes that goes to DecoderGetData as it
  // stands, so that handing it on copies nothing; null: the core's own row buffer.
  virtual unsigned char* DecoderRowPlace(uint32_t len);
  // The next row of `len` bytes to encode, read as EncoderGetData would read it, when it can
  // be taken where it lies; null: EncoderGetData reads it into the core's row buffer.
  virtual const unsigned char* EncoderRowPlace(uint32_t len);

  void SetBits(uint32_t bits);
  void InitializeBits(jpeg_common_struct* info);
  void SetMemoryLimit(uint32_t bytes) { memoryLimit_ = bytes; }

  int32_t ReadPageInfo(uint32_t* colour, uint32_t* width, uint32_t* height);
  int32_t GetStreamInfo(DSIO* unused, uint32_t& width, uint32_t& height, uint32_t& components,
                        uint32_t& bits, JPEG_COLOR_SPACE& space);
  int32_t DecodeImage(DSIO* unusedOut, DSIO* unusedIn, JPEG_COLOR_SPACE space);
  int32_t ReadCommonTables();
  int32_t DecodeChunck(uint32_t unused1, uint32_t unused2, int32_t flag);
  int32_t FinishDecompress();
  int32_t EncodeTables(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality);
  int32_t EncodeData();

  uint32_t Bits() const { return bits_; }
  uint32_t XResolution() const { return xResolution_; }
  uint32_t YResolution() const { return yResolution_; }
  void SetResolution(uint32_t x, uint32_t y) {
    xResolution_ = x;
    yResolution_ = y;
  }

 protected:
  // Manager routines handed to libjpeg.
  static boolean fill_input_buffer(j_decompress_ptr info);
  static void skip_input_data(j_decompress_ptr info, JpegSkipCount count);
  static void init_source(j_decompress_ptr info);
  static void term_source(j_decompress_ptr info);
  static boolean Jpeg_resync_to_restart(j_decompress_ptr info, int desired);
  static void init_destination(j_compress_ptr info);
  static boolean empty_output_buffer(j_compress_ptr info);
  static void term_destination(j_compress_ptr info);
  static void error_exit(j_common_ptr info);
  static void emit_message(j_common_ptr info, int level);
  static void output_message(j_common_ptr info);
  static void format_message(j_common_ptr info, char* buffer);
  static void reset_error_mgr(j_common_ptr info);
  static void d_err_init(jpeg_error_mgr* err);

  // One libjpeg operation each; they may leave through the error exit, so they are only
  // called inside a protected step.
  void Jpeg_create_decompress();
  void Jpeg_create_compress();
  void Jpeg_abort(jpeg_common_struct* info);
  void Jpeg_start_decompress();
  void Jpeg_read_scanlines(JSAMPARRAY rows, int32_t count);
  void Jpeg_read_raw_data(JSAMPIMAGE data, int32_t count);
  void Jpeg_finish_decompress();
  void Jpeg_destroy_decompress();
  void Jpeg_destroy_compress();
  void Jpeg_destroy(int32_t compress);
  int32_t Jpeg_read_header(int32_t requireImage);
  void Jpeg_set_defaults();
  void Jpeg_set_quality(int32_t quality, unsigned char forceBaseline);
  void Jpeg_suppress_tables(unsigned char suppress);
  void Jpeg_write_tables();
  void Jpeg_set_colorspace(J_COLOR_SPACE space);
  void Jpeg_start_compress(unsigned char writeAllTables);
  void Jpeg_write_scanlines(JSAMPARRAY rows, int32_t count);
  void Jpeg_write_raw_data(JSAMPIMAGE data, int32_t count);
  void Jpeg_finish_compress();

 private:
  // How a decoded row becomes the bytes handed to DecoderGetData.
  enum RowForm : int32_t { kRowAsIs = 0, kRowReversed = 1, kRowCmykToRgb = 2 };

  void ResetState();
  void CopySettings(const JPEG_Core& other);
  bool StartDecompressor();
  void ReadHeaderFields();
  void ReadResolution();
  void FollowFramePrecision();
  void ReleaseDecompressor();
  void ReleaseCompressor();
  void ChooseDecodeOutput(int32_t flag);
  void ChooseChunkOutput(int32_t flag);
  void StartRows();
  void DeliverRow();
  bool RowsRemain() const;
  void FinishImage();
  void BeginCompressor();
  void SetUpCompressor(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality,
                       bool withResolution);
  void WriteRows(unsigned char writeAllTables);
  bool Compress(uint32_t colour, uint32_t width, uint32_t height, unsigned char quality,
                bool tablesOnly);
  int32_t FailEncoding();

  jpeg_decompress_struct decompressor_;
  jpeg_compress_struct compressor_;
  jpeg_error_mgr errorManager_;
  uint32_t colour_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t tablesRead_ = 0;
  uint32_t xResolution_ = 0;
  uint32_t yResolution_ = 0;
  uint32_t bits_ = 8;
  int32_t startPending_ = 0;
  JSAMPARRAY sampleRow_ = nullptr;
  uint32_t rowBytes_ = 0;
  int32_t pageInfoRead_ = 0;
  // Beyond the layout above: which libjpeg objects are alive, how rows are converted and how
  // many of this image were delivered, where the error exit jumps to, and the memory cap.
  uint32_t rowsDelivered_ = 0;
  bool decompressorLive_ = false;
  bool compressorLive_ = false;
  RowForm rowForm_ = kRowAsIs;
  void* jumpTarget_ = nullptr;
  uint32_t memoryLimit_ = kDefaultMemoryLimit;

  friend bool RunProtected(JPEG_Core* core, void (*step)(void*), void* arg);
};

// JPEG_Core over two streams: compressed input from `in` while decoding, rows from `in`
// while encoding; output to `out`. The streams are not owned.
class PDFC_API JPEG_StreamCore : public JPEG_Core {
 public:
  JPEG_StreamCore(DSIO* out, DSIO* in, int32_t flag = 0);

  uint32_t DecoderFillData(unsigned char* data, uint32_t len) override;
  void DecoderGetData(unsigned char* data, uint32_t len) override;
  void EncoderGetData(unsigned char* data, uint32_t len) override;
  void EncoderWriteData(unsigned char* data, uint32_t len) override;
  // Rows in place in memory blocks, for this class's own callbacks only.
  unsigned char* DecoderRowPlace(uint32_t len) override;
  const unsigned char* EncoderRowPlace(uint32_t len) override;

  int64_t LastStreamResult() const { return lastResult_; }
  // The first failed read or write while encoding, 0 when there was none.
  int64_t FirstStreamFailure() const { return firstFailure_; }
  int32_t Flag() const { return flag_; }

 private:
  void Record(int64_t result);
  DSizedMemoryBlock* PlainBlock(DSIO* stream) const;

  int64_t lastResult_ = 0;
  int64_t firstFailure_ = 0;
  DSIO* in_;
  DSIO* out_;
  int32_t flag_;
};

// Decodes the JPEG stream at the current position of `in` to `out`; 1 on success, else 0.
PDFC_API int32_t DCDDecode(DSIO* out, DSIO* in, int32_t flag);
PDFC_API int32_t DCT_GetStreamInfo(DSIO* in, int64_t offset, uint32_t& width, uint32_t& height,
                                   uint32_t& components, uint32_t& bits, JPEG_COLOR_SPACE& space);
PDFC_API int32_t DCT_DecodeImage(DSIO* out, DSIO* in, int64_t offset, JPEG_COLOR_SPACE space);
PDFC_API int32_t DCT_Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height,
                            unsigned char grey, unsigned char quality);

}  // namespace pdfcodecs

#endif
