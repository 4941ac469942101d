// JPEG files made by cjpeg for the tests, and what libjpeg-turbo reads from them: the
// quantised coefficients with their quantisation tables, and its own decode to component
// samples (raw data, no upsampling or colour conversion).
#ifndef PDFC_TESTS_JPEG_JPEG_TEST_FILES_H
#define PDFC_TESTS_JPEG_JPEG_TEST_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace jpegtest {

// A PNM picture: smooth gradients with some texture and noise, so that the blocks hold many
// nonzero coefficients.
std::string Picture(uint32_t width, uint32_t height, uint32_t components);
// Runs cjpeg with `options` on the picture; the path of the file made, empty on failure.
std::string MakeJpeg(const std::string& pnm, const std::string& options);
std::vector<uint8_t> ReadFile(const std::string& path);

struct HuffmanSpec {
  uint8_t tcth;
  uint8_t counts[16];
  std::vector<uint8_t> values;
};
// The tables of every DHT segment of the file, in order.
std::vector<HuffmanSpec> HuffmanTablesOf(const std::string& path);

struct Component {
  uint32_t H, V;
  uint32_t blocksPerRow, blockRows;   // as libjpeg stores them
  std::vector<int32_t> coefficients;  // quantised, natural order, 64 per block
  uint16_t quant[64];                 // natural order
  // libjpeg-turbo's own samples, blocksPerRow x 8 wide and at least blockRows x 8 high.
  std::vector<uint8_t> samples;
  uint32_t sampleStride;
};
struct Coefficients {
  uint32_t width, height;
  uint32_t Hmax, Vmax;
  std::vector<Component> components;
};
// Reads the coefficients and decodes to raw samples with the fast integer transform when
// `fast` (else the accurate one). False when libjpeg fails.
bool ReadCoefficients(const std::string& path, bool fast, Coefficients* out);

}  // namespace jpegtest

#endif
