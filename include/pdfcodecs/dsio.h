// Byte streams of the runtime layer.
#ifndef PDFCODECS_DSIO_H
#define PDFCODECS_DSIO_H

#include <cstdint>

#include "pdfcodecs/export.h"

namespace pdfcodecs {

// Seek origins.
constexpr int32_t kSeekSet = 0;
constexpr int32_t kSeekCur = 1;
constexpr int32_t kSeekEnd = 2;

// Abstract byte stream. Every operation returns a signed 64-bit value: a count, position
// or size when non-negative; a result code in the upper 32 bits when negative. A Read that
// asks for more than is left reads nothing and returns StreamFailure(kErrEndOfData,
// bytes_left) (results.h).
class PDFC_API DSIO {
 public:
  virtual ~DSIO();
  virtual int64_t GetPosition() = 0;
  virtual int64_t GetSize() = 0;
  virtual int64_t Seek(int32_t origin, int64_t offset) = 0;
  virtual int64_t Read(void* buf, int32_t len) = 0;
  virtual int64_t Write(const void* buf, int32_t len) = 0;
  // Copies `count` bytes from the current position of `source` to this stream.
  virtual int64_t CopyFrom(DSIO* source, uint32_t, uint32_t, uint32_t, int64_t count);
  // Default: not supported.
  virtual int64_t SetSize(int64_t size);
  // The stream's own compaction; default: nothing to do.
  virtual int64_t Collapse();
};

// A stream over a growable memory block. Size is the bytes written (or set), the position
// starts at 0 and writes past the end grow the block.
class PDFC_API DSizedMemoryBlock : public DSIO {
 public:
  DSizedMemoryBlock();
  DSizedMemoryBlock(const DSizedMemoryBlock& other);
  DSizedMemoryBlock& operator=(const DSizedMemoryBlock& other);
  ~DSizedMemoryBlock() override;

  // Empties the stream and reserves `initialSize` bytes; flags are reserved (0).
  int64_t Create(uint32_t flags, uint32_t initialSize);
  unsigned char* GetDataPtr();
  // Room for `len` bytes at the position, for a caller to fill and then hand to Write, which
  // then copies nothing. Only at or past the end (the stream is unchanged until that Write);
  // null before the end or when the block cannot grow.
  unsigned char* GetWriteSpace(int32_t len);

  int64_t GetPosition() override;
  int64_t GetSize() override;
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;
  int64_t SetSize(int64_t size) override;
  int64_t Collapse() override;

 private:
  int64_t Reserve(int64_t capacity);
  int64_t Grow(int64_t needed);

  unsigned char* data_ = nullptr;
  int64_t size_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};

// A buffered stream over a file descriptor (regular files, and pipes read or written
// front to back).
class PDFC_API DFileStream : public DSIO {
 public:
  enum Mode : int32_t { kRead = 0, kWrite = 1 };

  DFileStream();
  DFileStream(const DFileStream&) = delete;
  DFileStream& operator=(const DFileStream&) = delete;
  ~DFileStream() override;

  // kWrite creates or truncates the file. Returns 0 or a result code.
  int32_t Open(const char* path, Mode mode);
  // Uses an open descriptor; closed at the end only when `owned`.
  int32_t Attach(int fd, Mode mode, bool owned);
  // Writes what is buffered; returns 0 or the code of the failed write.
  int32_t Flush();
  // Flushes and closes; returns the first failure.
  int32_t Close();
  bool IsSeekable() const { return seekable_; }

  int64_t GetPosition() override;
  int64_t GetSize() override;
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;
  int64_t SetSize(int64_t size) override;

 private:
  static constexpr int32_t kBufferSize = 65536;
  int64_t FillReadBuffer();
  // Keeps the unread bytes and reads until `len` are buffered or the input ends; the
  // count buffered or a negative result.
  int64_t BufferAtLeast(int32_t len);
  int64_t SyncForSeek();

  int fd_ = -1;
  bool owned_ = false;
  bool seekable_ = false;
  Mode mode_ = kRead;
  unsigned char* buffer_ = nullptr;
  int32_t readPos_ = 0;   // read mode: next byte in buffer
  int32_t readEnd_ = 0;   // read mode: bytes in buffer
  int32_t writeLen_ = 0;  // write mode: bytes waiting
  int64_t filePos_ = 0;   // position of the descriptor
};

}  // namespace pdfcodecs

#endif
