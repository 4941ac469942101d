// libtiff's CCITT codec over in-memory TIFF files: one strip of fax data per image.
#ifndef PDFC_TESTS_FAX_TIFF_PEER_H
#define PDFC_TESTS_FAX_TIFF_PEER_H

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pdfcodecs_test {

// The form of the fax data, as PDF's CCITTFaxDecode parameters name it.
struct FaxForm {
  int32_t k = -1;
  bool endOfLine = false;
  bool encodedByteAlign = false;
  bool endOfBlock = true;
};

// A TIFF file in memory for TIFFClientOpen.
class MemoryTiff {
 public:
  std::vector<uint8_t> bytes;

  TIFF* Open(const char* mode) {
    pos_ = 0;
    return TIFFClientOpen("memory", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
  }

 private:
  static tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<MemoryTiff*>(h);
    const size_t left = m->pos_ < m->bytes.size() ? m->bytes.size() - m->pos_ : 0;
    const size_t take = std::min(static_cast<size_t>(n), left);
    std::memcpy(buf, m->bytes.data() + m->pos_, take);
    m->pos_ += take;
    return static_cast<tsize_t>(take);
  }
  static tsize_t Write(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<MemoryTiff*>(h);
    if (m->pos_ + n > m->bytes.size()) m->bytes.resize(m->pos_ + n);
    std::memcpy(m->bytes.data() + m->pos_, buf, static_cast<size_t>(n));
    m->pos_ += static_cast<size_t>(n);
    return n;
  }
  static toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryTiff*>(h);
    if (whence == SEEK_SET) m->pos_ = off;
    if (whence == SEEK_CUR) m->pos_ += off;
    if (whence == SEEK_END) m->pos_ = m->bytes.size() + off;
    return m->pos_;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return static_cast<MemoryTiff*>(h)->bytes.size(); }
  static int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
  static void Unmap(thandle_t, tdata_t, toff_t) {}

  size_t pos_ = 0;
};

inline void SilenceTiff() {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
}

// libtiff's settings for a form; false when libtiff has no such form.
inline bool SetTiffForm(TIFF* t, const FaxForm& f) {
  if (f.k < 0) {
    if (f.endOfLine || f.encodedByteAlign) return false;
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    if (!f.endOfBlock) TIFFSetField(t, TIFFTAG_FAXMODE, FAXMODE_NORTC);
    return true;
  }
  if (f.k == 0 && !f.endOfLine && f.encodedByteAlign) {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    return true;
  }
  if (!f.endOfLine && (f.encodedByteAlign || f.k > 0)) return false;
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  uint32_t options = f.k > 0 ? GROUP3OPT_2DENCODING : 0;
  if (f.encodedByteAlign) options |= GROUP3OPT_FILLBITS;
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, options);
  int mode = FAXMODE_CLASSIC;
  if (!f.endOfLine) mode |= FAXMODE_NOEOL;
  if (!f.endOfBlock) mode |= FAXMODE_NORTC;
  TIFFSetField(t, TIFFTAG_FAXMODE, mode);
  return true;
}

inline void SetTiffImage(TIFF* t, uint32_t width, uint32_t height) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0);
}

// A new one-strip fax TIFF in `file`; null when libtiff has no such form.
inline TIFF* CreateFaxTiff(MemoryTiff* file, uint32_t width, uint32_t height, const FaxForm& form) {
  SilenceTiff();
  TIFF* t = file->Open("w");
  if (!t) return nullptr;
  SetTiffImage(t, width, height);
  if (SetTiffForm(t, form)) return t;
  TIFFClose(t);
  return nullptr;
}

// Rows with PDF's polarity (1 = white) flipped into TIFF's (0 = white), or back.
inline std::vector<uint8_t> Inverted(const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> out(rows);
  for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

// libtiff encodes `rows` (PDF polarity, rows padded to bytes) into raw fax data; false
// when it has no such form.
inline bool TiffEncode(const std::vector<uint8_t>& rows, uint32_t width, uint32_t height,
                       const FaxForm& form, std::vector<uint8_t>* coded) {
  MemoryTiff file;
  TIFF* t = CreateFaxTiff(&file, width, height, form);
  if (!t) return false;
  std::vector<uint8_t> pixels = Inverted(rows);
  const tsize_t n = static_cast<tsize_t>(pixels.size());
  const bool ok = TIFFWriteEncodedStrip(t, 0, pixels.data(), n) >= 0;
  TIFFClose(t);
  if (!ok) return false;
  t = file.Open("r");
  if (!t) return false;
  const tsize_t rawSize = TIFFRawStripSize(t, 0);
  coded->resize(rawSize > 0 ? static_cast<size_t>(rawSize) : 0);
  const tsize_t got = TIFFReadRawStrip(t, 0, coded->data(), rawSize);
  TIFFClose(t);
  return got == rawSize;
}

// libtiff decodes raw fax data into rows (PDF polarity); false when it fails.
inline bool TiffDecode(const std::vector<uint8_t>& coded, uint32_t width, uint32_t height,
                       const FaxForm& form, std::vector<uint8_t>* rows) {
  MemoryTiff file;
  TIFF* t = CreateFaxTiff(&file, width, height, form);
  if (!t) return false;
  std::vector<uint8_t> raw(coded);
  const bool written = TIFFWriteRawStrip(t, 0, raw.data(), static_cast<tsize_t>(raw.size())) >= 0;
  TIFFClose(t);
  if (!written) return false;
  t = file.Open("r");
  if (!t) return false;
  const size_t stride = (width + 7) / 8;
  std::vector<uint8_t> pixels(stride * height);
  const tsize_t got =
      TIFFReadEncodedStrip(t, 0, pixels.data(), static_cast<tsize_t>(pixels.size()));
  TIFFClose(t);
  if (got != static_cast<tsize_t>(pixels.size())) return false;
  *rows = Inverted(pixels);
  return true;
}

}  // namespace pdfcodecs_test

#endif
