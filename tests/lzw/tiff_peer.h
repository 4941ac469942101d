// libtiff's LZW codec as a peer: strips written and read through a TIFF held in memory.
// A strip is one row of `size` 8-bit grey samples, so its bytes are the data as it stands.
#ifndef PDFC_TESTS_LZW_TIFF_PEER_H
#define PDFC_TESTS_LZW_TIFF_PEER_H

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pdfcodecs_test {

class MemoryTiff {
 public:
  using Bytes = std::vector<uint8_t>;

  MemoryTiff() { TIFFSetWarningHandler(nullptr); }
  ~MemoryTiff() { Close(); }
  MemoryTiff(const MemoryTiff&) = delete;
  MemoryTiff& operator=(const MemoryTiff&) = delete;

  // Starts a new file of one strip of `size` samples.
  bool Create(uint32_t size) {
    Close();
    data_.clear();
    pos_ = 0;
    tif_ = TIFFClientOpen("memory", "w", this, Read, Write, Seek, CloseProc, Size, Map, Unmap);
    if (!tif_) return false;
    TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, size);
    TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, 1u);
    return true;
  }
  // libtiff encodes `raw` as the strip.
  bool WriteEncoded(const Bytes& raw) {
    return TIFFWriteEncodedStrip(tif_, 0, const_cast<uint8_t*>(raw.data()),
                                 static_cast<tmsize_t>(raw.size())) >= 0;
  }
  // `lzw` becomes the strip's compressed bytes as they stand.
  bool WriteRaw(const Bytes& lzw) {
    return TIFFWriteRawStrip(tif_, 0, const_cast<uint8_t*>(lzw.data()),
                             static_cast<tmsize_t>(lzw.size())) >= 0;
  }
  // Ends writing and opens the file for reading.
  bool Reopen() {
    Close();
    pos_ = 0;
    tif_ = TIFFClientOpen("memory", "r", this, Read, Write, Seek, CloseProc, Size, Map, Unmap);
    return tif_ != nullptr;
  }
  // The strip as libtiff decodes it into `out` (its size is the strip's); false on an error.
  bool ReadEncoded(uint8_t* out, size_t size) {
    return TIFFReadEncodedStrip(tif_, 0, out, static_cast<tmsize_t>(size)) ==
           static_cast<tmsize_t>(size);
  }
  Bytes ReadRaw() {
    uint64_t* counts = nullptr;
    if (!TIFFGetField(tif_, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return {};
    Bytes raw(static_cast<size_t>(counts[0]));
    const tmsize_t n = TIFFReadRawStrip(tif_, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    raw.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return raw;
  }

 private:
  void Close() {
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
  }
  static MemoryTiff* Self(thandle_t h) { return static_cast<MemoryTiff*>(h); }
  static tmsize_t Read(thandle_t h, void* buf, tmsize_t n) {
    MemoryTiff* m = Self(h);
    const size_t left = m->pos_ < m->data_.size() ? m->data_.size() - m->pos_ : 0;
    const size_t k = std::min(left, static_cast<size_t>(n));
    if (k) std::memcpy(buf, m->data_.data() + m->pos_, k);
    m->pos_ += k;
    return static_cast<tmsize_t>(k);
  }
  static tmsize_t Write(thandle_t h, void* buf, tmsize_t n) {
    MemoryTiff* m = Self(h);
    if (m->pos_ + n > m->data_.size()) m->data_.resize(m->pos_ + n);
    std::memcpy(m->data_.data() + m->pos_, buf, static_cast<size_t>(n));
    m->pos_ += static_cast<size_t>(n);
    return n;
  }
  static toff_t Seek(thandle_t h, toff_t off, int whence) {
    MemoryTiff* m = Self(h);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(m->pos_)
                                              : static_cast<int64_t>(m->data_.size());
    const int64_t to = base + static_cast<int64_t>(off);
    if (to < 0) return static_cast<toff_t>(-1);
    m->pos_ = static_cast<size_t>(to);
    return static_cast<toff_t>(to);
  }
  static int CloseProc(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Self(h)->data_.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  TIFF* tif_ = nullptr;
  Bytes data_;
  size_t pos_ = 0;
};

// libtiff's LZW of `raw` (not empty).
inline std::vector<uint8_t> TiffLzwEncode(const std::vector<uint8_t>& raw) {
  MemoryTiff t;
  if (!t.Create(static_cast<uint32_t>(raw.size())) || !t.WriteEncoded(raw) || !t.Reopen())
    return {};
  return t.ReadRaw();
}

// libtiff's decoding of `lzw` into `size` bytes; false when libtiff reports an error.
inline bool TiffLzwDecode(const std::vector<uint8_t>& lzw, size_t size, std::vector<uint8_t>* out) {
  MemoryTiff t;
  out->assign(size, 0);
  return t.Create(static_cast<uint32_t>(size)) && t.WriteRaw(lzw) && t.Reopen() &&
         t.ReadEncoded(out->data(), size);
}

}  // namespace pdfcodecs_test

#endif
