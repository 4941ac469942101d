// JPEG 2000 files made by opj_compress for the tests, OpenJPEG's own decodes of them by
// opj_decompress, and our filter functions driven over memory.
#ifndef PDFC_TESTS_JPEG_JPX_TEST_SUPPORT_H
#define PDFC_TESTS_JPEG_JPX_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace jpxtest {

using Bytes = std::vector<uint8_t>;

// A PNM or PAM picture: maxval up to 65535, samples in order.
struct Pnm {
  uint32_t width = 0, height = 0, components = 0, maxval = 0;
  std::vector<uint32_t> samples;
  bool ok() const { return width != 0; }
};
Pnm ParsePnm(const Bytes& data);
Pnm ReadPnm(const std::string& path);

bool HaveOpjTools();
std::string TempPath(const std::string& extension);
void WriteFile(const std::string& path, const std::string& data);
Bytes ReadFile(const std::string& path);

// Runs opj_compress on a PNM picture (`extension` .j2k or .jp2); the file's bytes, empty on
// failure.
Bytes OpjCompress(const std::string& pnm, const std::string& extension, const std::string& options);
// opj_decompress of a file's bytes (`extension` says the input format) to a picture of
// `outExtension` (.pgm, .ppm, .pam).
Pnm OpjDecompress(const Bytes& file, const std::string& extension, const std::string& outExtension);

struct Decoded {
  int32_t result = 0;
  uint32_t width = 0, height = 0;
  unsigned char components = 0;
  Bytes out;
};
// J2K_Decode of `file` placed at `offset` in a memory stream.
Decoded DecodeJpx(const Bytes& file, int64_t offset = 0);

// B, G, R order of RGB samples (8-bit pictures).
Bytes BgrOf(const Pnm& p);
// The samples of an 8-bit picture as bytes.
Bytes BytesOf(const Pnm& p);

std::string TestDataPath(const std::string& name);

}  // namespace jpxtest

#endif

namespace jpxtest {

// One component for EncodeWithOpenJpeg: size, subsampling, precision and its samples
// (w x h of them).
struct PlaneLayout {
  uint32_t w, h, dx, dy, prec;
  bool sgnd;
  std::vector<int32_t> samples;
};
// Encodes the planes losslessly with OpenJPEG's library (a JP2 file when `jp2`, declaring
// `colorSpace`, an OPJ_COLOR_SPACE value); empty on failure.
Bytes EncodeWithOpenJpeg(const std::vector<PlaneLayout>& planes, int colorSpace, bool jp2);
// A plane of w x h samples all `value`.
PlaneLayout Flat(uint32_t w, uint32_t h, uint32_t prec, int32_t value, uint32_t d = 1);

}  // namespace jpxtest
