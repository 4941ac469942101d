// DZip: a thin wrapper of one zlib stream, driven incrementally by the caller.
#ifndef PDFCODECS_DZIP_H
#define PDFCODECS_DZIP_H

#include <zlib.h>

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// Results are zlib's return codes, or -1 where noted.
class PDFC_API DZip : public MKAllocated {
 public:
  enum Mode : int32_t { kModeNone = 0, kModeCompress = 1, kModeDecompress = 2 };
  static constexpr uint32_t kFlagInited = 0x1;

  DZip();
  // Copies every field: the copy shares this object's zlib state, so only one of the two
  // may be used and ended afterwards.
  DZip(const DZip& other) = default;
  DZip& operator=(const DZip& other) = default;
  ~DZip();

  // -1 if already initialised.
  int32_t InitDecompress(uint32_t windowBits);
  // Initialised (compression mode): changes the level only, strategy 0.
  int32_t InitCompress(int32_t level, int32_t method, int32_t windowBits, int32_t memLevel,
                       int32_t strategy);
  int32_t Compress(int32_t flush);
  int32_t Decompress(int32_t flush);
  int32_t DecompressSync();
  // -1 if not initialised; deflate in compression mode, inflate otherwise.
  int32_t Procceed(int32_t flush);
  void End();
  void Reset();

  void SetInBuffer(unsigned char* data, uint32_t len);
  void SetOutBuffer(unsigned char* data, uint32_t len);
  void SetAvailIn(uint32_t len);
  void SetAvailOut(uint32_t len);
  uint32_t GetAvailIn() const;
  uint32_t GetAvailOut() const;

  bool IsInited() const;
  bool IsCompressMode() const;
  bool IsDecompressMode() const;

  // zlib's allocation callbacks: runtime memory, overflow-checked.
  static voidpf zalloc(voidpf opaque, uInt items, uInt size);
  static void zfree(voidpf opaque, voidpf address);

  z_stream stream;
  uint32_t flags;
  int32_t mode;
};

}  // namespace pdfcodecs

#endif
