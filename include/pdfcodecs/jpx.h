// JPEG 2000: the codec class over OpenJPEG and the JPX filter functions.
//
// JPEG2000 does no I/O itself: four virtual callbacks give it input and take its output.
// It reads the image parameters from a JP2 or code-stream header with its own reader,
// decodes images into 8-bit rows and encodes 1- or 3-component 8-bit images.
#ifndef PDFCODECS_JPX_H
#define PDFCODECS_JPX_H

#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/jpeg_color_space.h"

namespace pdfcodecs {

class PDFC_API JPEG2000 : public MKAllocated {
 public:
  enum JPEG2000_Fmt : int32_t {
    kFmtJP2 = 0,         // a JP2 file
    kFmtCodestream = 1,  // a bare JPEG 2000 code stream
    kFmtUnknown = 2,     // neither (GetFormat only)
  };

  // Enumerated colour spaces of a JP2 colr box, as GetPageInfo reports them.
  static constexpr uint32_t kSpaceNone = 0;
  static constexpr uint32_t kSpaceSRGB = 16;
  static constexpr uint32_t kSpaceGrey = 17;
  static constexpr uint32_t kSpaceSYCC = 18;

  JPEG2000() = default;
  JPEG2000(const JPEG2000&) = default;
  JPEG2000& operator=(const JPEG2000&) = default;
  ~JPEG2000() = default;  // not virtual: the stream class below brings its own

  // Reads up to len input bytes; the count, 0 at the end.
  virtual int32_t Input_Read(char* buf, int32_t len);
  // Positions the input (origin 0 start, 1 current, 2 end); 0 on success, 1 on failure.
  virtual int32_t Input_Seek(int32_t offset, int32_t origin);
  // Writes len output bytes; the count written.
  virtual int32_t Output_Write(char* buf, int32_t len);
  // Positions the output; 0 on success, 1 on failure.
  virtual int32_t Output_Seek(int32_t offset, int32_t origin);

  JPEG2000_Fmt GetFormat();
  // Reads the header: kDone or kErrHeader. A JP2 naming sRGB reports 3 components and
  // depth 7; `depth` is the header's precision byte (depth - 1 in the low 7 bits).
  int32_t GetPageInfo(uint16_t* components, uint32_t* height, uint32_t* width, unsigned char* depth,
                      uint32_t* space, int32_t* codestream);
  // Decodes the image and writes its rows from the top: kDone or a failure.
  int32_t Decode();
  // Encodes height rows of width pixels (3 components: B, G, R bytes; 1: one byte) as a JP2
  // file or a code stream of at most quality percent of the raw size.
  int32_t Encode(JPEG2000_Fmt fmt, uint32_t width, uint32_t height, uint32_t bpp,
                 uint32_t components, unsigned char* data, uint32_t quality);
};

// JPEG2000 over two streams: input read from `base offset` on, output written in place.
class PDFC_API JPEG2000_Stream : public JPEG2000 {
 public:
  JPEG2000_Stream(DSIO* in, DSIO* out, int64_t baseOffset = 0)
      : in_(in), out_(out), baseOffset_(baseOffset) {}
  virtual ~JPEG2000_Stream() = default;

  int32_t Input_Read(char* buf, int32_t len) override;
  int32_t Input_Seek(int32_t offset, int32_t origin) override;
  int32_t Output_Write(char* buf, int32_t len) override;
  int32_t Output_Seek(int32_t offset, int32_t origin) override;

  // What len one-byte Output_Write calls of buf's bytes do, in one write to the output
  // where it takes them all.
  void WriteByteByByte(char* buf, int32_t len);

  int64_t LastStreamResult() const { return lastResult_; }
  void SetBaseOffset(int64_t offset) { baseOffset_ = offset; }
  void SetRowSize(uint32_t bytes) { rowSize_ = bytes; }

 private:
  int64_t lastResult_ = 0;
  DSIO* in_;
  DSIO* out_;
  uint32_t rowSize_ = 0;
  int64_t baseOffset_;
};

// The JPX filter functions.
PDFC_API int32_t J2K_GetStreamInfo(DSIO* in, int64_t offset, uint32_t& width, uint32_t& height,
                                   uint32_t& components, uint32_t& bits, JPEG_COLOR_SPACE& space);
PDFC_API int32_t J2K_Decode(DSIO* out, DSIO* in, uint32_t* width, uint32_t* height,
                            unsigned char* components, int64_t offset);
PDFC_API int32_t J2K_Encode(DSIO* out, DSIO* in, uint32_t width, uint32_t height,
                            unsigned char components, unsigned char quality);

}  // namespace pdfcodecs

#endif
