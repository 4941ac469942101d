// The runtime layer: streams, memory, strings, progress callbacks, frame buffers,
// error facilities and the operating-system version.
#ifndef PDFCODECS_KESTRUNE_H
#define PDFCODECS_KESTRUNE_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/memory.h"

namespace pdfcodecs {

// A string of bytes held in runtime memory; copies are deep.
class PDFC_API DString {
 public:
  DString() = default;
  explicit DString(const char* text);
  DString(const DString& other);
  DString& operator=(const DString& other);
  ~DString();

  // Returns false when memory ran out (the string is then empty).
  bool Assign(const char* text, size_t len);
  bool Assign(const char* text);
  void Clear();
  const char* c_str() const { return data_ ? data_ : ""; }
  size_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
};

// Progress reports of long operations.
class PDFC_API DCallback {
 public:
  virtual ~DCallback();
  // `count` more units (rows) are done. The result is advisory.
  virtual int32_t Tick(int32_t count);
};

// What LockRow tells about a locked row.
struct DBitsData {
  int32_t row;
  int32_t mode;
  uint32_t byteCount;   // bytes of the row
  unsigned char* bits;  // the row's pixels
};

// Row access modes of LockRow.
constexpr int32_t kLockRead = 1;
constexpr int32_t kLockWrite = 2;

// A frame buffer: rows of `width` pixels of `bitsPerPixel` bits, row 0 at the top. This one
// keeps its pixels in runtime memory; subclasses may keep them elsewhere.
class PDFC_API DFrameBuffer {
 public:
  DFrameBuffer();
  DFrameBuffer(const DFrameBuffer&) = delete;
  DFrameBuffer& operator=(const DFrameBuffer&) = delete;
  virtual ~DFrameBuffer();

  // Allocates zeroed pixels; rows are padded to 4 bytes. Returns 0 or a result code.
  int32_t Create(uint32_t width, uint32_t height, uint32_t bitsPerPixel);

  // Announces that rows will be read straight into locked rows (`on` = 1).
  virtual int32_t SetDirectAccess(int32_t on);
  // Releases a row that is still locked when a decoder stops early.
  virtual int32_t ReleaseRow(DBitsData* bits);
  // The row's pixels, or null with *status set (status may be null).
  virtual unsigned char* LockRow(int32_t row, int32_t mode, DBitsData* bits, int32_t* status);
  virtual int32_t UnlockRow(DBitsData* bits);

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;
  uint32_t stride = 0;
  int32_t directAccess = 0;
  unsigned char* pixels = nullptr;
};

// Error facilities. The table and count describe message texts; a facility may have none.
PDFC_API int32_t RegisterFacilityErrorInfo(uint32_t facility, const void* table, uint32_t count,
                                           const char* name);
PDFC_API int32_t UnRegisterFacilityErrorInfo(uint32_t facility);
// The registered name, or null when the facility is not registered.
PDFC_API const char* FacilityName(uint32_t facility);

// The Windows version record some callers consult; here it describes the running kernel.
struct OSVERSIONINFOA {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;  // 2: an NT-like system, never 1 (Windows 9x)
  char szCSDVersion[128];
};
PDFC_API extern OSVERSIONINFOA os_ver;

}  // namespace pdfcodecs

#endif
