// The input of an image encoder (DCT, JPX): a PGM or PPM file whose header gives the
// geometry, or raw rows of --width pixels of --components bytes, --height of them.
#ifndef PDFC_TOOLS_PIXEL_INPUT_H
#define PDFC_TOOLS_PIXEL_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

struct PixelRows {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
  size_t offset = 0;  // of the first row in the input
  size_t Bytes() const { return size_t{width} * height * components; }
};

// What an encoder takes: its component counts and its largest side.
struct PixelLimits {
  const char* encoder;  // for messages: "the JPEG encoder"
  bool takesCmyk;
  uint32_t maxSide;
};

// Where the rows are in the input, from its first bytes and its length: 0, or a result code
// with why (before any output, the check of the input).
int32_t FindPixelInput(const Settings& s, const PixelLimits& limits, pdfcodecs::DSIO* in,
                       int64_t length, int64_t start, PixelRows* rows, std::string* why);
int32_t CheckPixelInput(const Settings& s, const PixelLimits& limits, pdfcodecs::DSIO* in,
                        int64_t length, int64_t start, std::string* why);

// The input's `size` bytes from `base` as a stream of their own, for an encoder function
// that reads its rows from position 0: nothing is copied.
class InputWindow : public pdfcodecs::DSIO {
 public:
  InputWindow(pdfcodecs::DSIO* in, int64_t base, int64_t size)
      : in_(in), base_(base), size_(size) {}

  int64_t GetPosition() override;
  int64_t GetSize() override { return size_; }
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;

 private:
  pdfcodecs::DSIO* in_;
  int64_t base_;
  int64_t size_;
};
// The rows alone, read from the input; 0 or a result code.
int32_t ReadPixelInput(const Settings& s, const PixelLimits& limits, pdfcodecs::DSIO* in,
                       int32_t length, int64_t start, std::vector<uint8_t>* rows, PixelRows* shape);

// A memory stream holding `bytes` (rows for an encoder function that reads them from its
// start, a header for a function that reads one); 0 or a result code.
int32_t FillMemoryStream(const std::vector<uint8_t>& bytes, pdfcodecs::DSizedMemoryBlock* stream);

}  // namespace pdfcodecs_tool

#endif
