// The library's own JPEG decoder: a push decoder for Huffman-coded DCT images, sequential
// and progressive, 8-bit samples. The caller hands it the compressed bytes in buffers of any
// size, gives it an output area and calls ProcessDecode until the image is complete; every
// call resumes exactly where the last one stopped. Samples come out as the frame components
// in frame order, one byte each, without colour conversion.
#ifndef PDFCODECS_JFIF_H
#define PDFCODECS_JFIF_H

#include <cstdint>

#include "pdfcodecs/block_data.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

struct DJFIFDecoderState;

// Typical use: SetFlags(0x0F, DJFIFDecoder::kDecode); SetInputBuffer; ProcessDecode until
// it gives kImageComplete or a failure; on kNeedInput give the next bytes with
// SetInputBuffer, on kNeedOutput (more) output room with SetOutputBuffer.
class PDFC_API DJFIFDecoder : public MKAllocated {
 public:
  // User flags. Low four bits equal to kHeaderMode: stop with kImageComplete once a frame
  // header and an APP0 segment have been read. kDecode (or kDecodeToOutput) applies every
  // segment and decodes the scans; with neither, segments are only parsed and the scans'
  // data passed over. kDecodeToOutput: a scan does not start without an output area.
  static constexpr uint32_t kHeaderMode = 0x01;
  static constexpr uint32_t kModeMask = 0x0F;
  static constexpr uint32_t kDecode = 0x04;
  static constexpr uint32_t kDecodeToOutput = 0x08;

  // What the samples mean (GetColorSpace); nothing in the decoder depends on it.
  enum JColorSpace : int32_t {
    kColorOther = 0,
    kColorGrey = 1,
    kColorYCbCr = 2,
    kColorYCCK = 3,
    kColorRGB = 4,
    kColorCMYK = 5,
  };

  DJFIFDecoder();
  // A deep copy: the copy owns its own records, tables, carry buffer and frame and decodes on
  // exactly as the original would (it reads the same caller buffer, which neither owns).
  // When memory runs out the copy is left reset and fails every ProcessDecode.
  DJFIFDecoder(const DJFIFDecoder& other);
  DJFIFDecoder& operator=(const DJFIFDecoder& other);
  ~DJFIFDecoder();

  // Drops every record, the input, the frame and the output area; the user flags stay.
  void Reset();
  // The next input bytes; `offset` is the stream offset of data[0] or 0xFFFFFFFF. kDone, or
  // kNeedInput while bytes still to be skipped lie beyond this buffer. The buffer is not
  // copied: it must stay valid until ProcessDecode returns kNeedInput.
  int32_t SetInputBuffer(unsigned char* data, uint32_t len, uint32_t offset);
  // Whether `p` begins like a JPEG stream: kDone, kTooFewToTell or kErrFormat.
  static int32_t CheckStreamFormat(unsigned char* p, uint32_t len);
  // kNeedInput, kNeedOutput, kImageComplete (end of image, header complete, or nothing left
  // to do) or a failure; after a failure only Reset makes the decoder usable again.
  int32_t ProcessDecode();

  uint32_t SetFlags(uint32_t mask, uint32_t value);
  uint32_t GetFlags();
  uint32_t IsFlags(uint32_t f);

  // Frame-type bits: 0x01 progressive, 0x02 lossless, 0x04 differential, 0x08 arithmetic,
  // 0x10 baseline, 0x20 DHP met. Only baseline, extended and progressive Huffman frames of
  // 8-bit samples decode to meaningful samples.
  uint32_t GetTypeJPEG();
  int32_t IsAdobeMarkerFound();
  unsigned char GetAdobeMarkerValue();
  // Sample precision of the first frame header; 0 before one.
  uint32_t GetBitsPerChannel();
  // Resolution of a JFIF APP0 in dots per inch (dots per cm converted); 0 when none.
  uint32_t GetXDpi();
  uint32_t GetYDpi();
  uint32_t WidthImage();
  uint32_t HeightImage();
  // Number of frame components once a frame header has been applied; 0 before.
  uint32_t GetComponentsCount();
  uint32_t GetDimColorSpace();
  // Sampling factors of component `index` of the first frame header read, as the stream
  // gives them: H in bits 4 to 7, V in bits 0 to 3; 0 when there is no such component.
  uint32_t GetComponentSampling(uint32_t index);
  JColorSpace GetColorSpace();

  // Output as a rectangle of the image: pixels of GetComponentsCount() bytes at `data`, rows
  // `stride` bytes apart. Give it once the frame header is known. Returns 0xFFFFFFFF.
  uint32_t SetOutputBuffer(unsigned char* data, uint32_t stride, uint32_t left, uint32_t top,
                           uint32_t width, uint32_t height);
  uint32_t SetOutputBuffer(unsigned char* data, uint32_t stride, RECT& r);
  // Output as the whole image's rows one after the other, in chunks: this chunk of `size`
  // bytes receives the next bytes. kDone.
  int32_t SetOutputBuffer(unsigned char* data, uint32_t size);
  // Switches to the linear form (once); call before the first scan starts.
  void InitLinearOutputBuffer();
  // Bytes written into the current linear chunk.
  uint32_t GetLastWritten();

 private:
  bool Usable() const { return state_ != nullptr; }

  DJFIFDecoderState* state_ = nullptr;
};

}  // namespace pdfcodecs

#endif
