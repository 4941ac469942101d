// Helpers of the JPEG_Core and DCT filter tests: a codec over memory, djpeg's pictures, and
// the filters run on byte vectors.
#ifndef PDFC_TESTS_JPEG_DCT_TEST_SUPPORT_H
#define PDFC_TESTS_JPEG_DCT_TEST_SUPPORT_H

#include <pdfcodecs/pdfcodecs.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dcttest {

using Bytes = std::vector<uint8_t>;

// JPEG_Core on memory: compressed input handed out in pieces of `piece` bytes (at most the
// block size), rows collected; while encoding, rows read from `rows` and the stream kept.
class MemoryCore : public pdfcodecs::JPEG_Core {
 public:
  explicit MemoryCore(Bytes input = {}, uint32_t piece = 4096)
      : input_(std::move(input)), piece_(piece) {}

  uint32_t DecoderFillData(unsigned char* data, uint32_t len) override {
    const size_t n = std::min<size_t>({len, piece_, input_.size() - inPos_});
    std::copy_n(input_.data() + inPos_, n, data);
    inPos_ += n;
    return static_cast<uint32_t>(n);
  }
  void DecoderGetData(unsigned char* data, uint32_t len) override {
    output.insert(output.end(), data, data + len);
    ++rowsReceived;
  }
  void EncoderGetData(unsigned char* data, uint32_t len) override {
    for (uint32_t i = 0; i < len; ++i) data[i] = rowPos_ < rows.size() ? rows[rowPos_++] : 0;
  }
  void EncoderWriteData(unsigned char* data, uint32_t len) override {
    output.insert(output.end(), data, data + len);
    writeSizes.push_back(len);
  }
  // Reads the input again from its start.
  void Rewind() { inPos_ = 0; }
  // Appends more compressed input (the next stream of a chunked decode).
  void AddInput(const Bytes& more) { input_.insert(input_.end(), more.begin(), more.end()); }

  Bytes output;
  Bytes rows;
  uint32_t rowsReceived = 0;
  std::vector<uint32_t> writeSizes;

 private:
  Bytes input_;
  size_t inPos_ = 0;
  uint32_t piece_;
  size_t rowPos_ = 0;
};

// A PNM picture as djpeg writes it.
struct Picture {
  uint32_t width = 0, height = 0, components = 0;
  Bytes pixels;
};
bool ParsePnm(const Bytes& file, Picture* out);
// djpeg with `options` (e.g. "-pnm", "-rgb -pnm") on the JPEG file; false when it fails.
bool Djpeg(const std::string& jpegPath, const std::string& options, Picture* out);
// Writes bytes to a temporary file; its path.
std::string WriteTemp(const Bytes& data, const std::string& suffix);
Bytes ReadAll(const std::string& path);

Bytes Stream(pdfcodecs::DSizedMemoryBlock& block);
// DCT_DecodeImage of `jpeg` at offset 0 into `space`.
int32_t DecodeImage(const Bytes& jpeg, pdfcodecs::JPEG_COLOR_SPACE space, Bytes* out);
// DCDDecode of `jpeg` with `flag`.
int32_t DcdDecode(const Bytes& jpeg, int32_t flag, Bytes* out);
// DCT_Encode of `rows`.
int32_t Encode(const Bytes& rows, uint32_t width, uint32_t height, bool grey, uint8_t quality,
               Bytes* out);
// Reverses each pixel's three bytes: B, G, R from R, G, B and back.
Bytes Reversed3(Bytes pixels);

// A JPEG written by libjpeg directly from 4-component samples, as CMYK or YCCK (Adobe).
Bytes LibjpegFourComponent(const Bytes& cmyk, uint32_t width, uint32_t height, bool ycck);
// libjpeg's own decode to `space` (all rows); false when it fails.
bool LibjpegDecode(const Bytes& jpeg, int space, Bytes* out, uint32_t* components);

}  // namespace dcttest

#endif
