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
  // Set on a copy that could not get zlib state of its own.
  static constexpr uint32_t kFlagCopyFailed = 0x2;

  DZip();
  // A copy of a running stream gets zlib state of its own (inflateCopy, deflateCopy) and
  // goes on exactly as the original would; either may be used and ended without the other.
  // When that state cannot be had, the copy is unusable: every call answers Z_STREAM_ERROR
  // (End and Reset do nothing) until another object is assigned to it, and its destructor
  // ends nothing. Assignment ends this object's own stream first.
  DZip(const DZip& other);
  DZip& operator=(const DZip& other);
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
  bool CopyFailed() const;

  // zlib's allocation callbacks: runtime memory, overflow-checked.
  static voidpf zalloc(voidpf opaque, uInt items, uInt size);
  static void zfree(voidpf opaque, voidpf address);

  z_stream stream;  // zeroed but for the allocation callbacks by the constructor
  uint32_t flags = 0;
  int32_t mode = kModeNone;

 private:
  // This object's stream record starts afresh as a copy of `other`'s.
  void CopyFrom(const DZip& other);
};

}  // namespace pdfcodecs

#endif
