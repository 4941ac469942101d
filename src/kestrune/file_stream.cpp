/*
 * Buffers reads or writes over a POSIX descriptor, with one buffer serving whichever direction the
 * mode given to Open or Attach sets. filePos_ follows the descriptor's own offset, so the caller's
 * position is derived from it: less the unread bytes when reading, plus the unwritten ones when
 * writing. Seek and SetSize settle the buffer before they touch the file, and Close flushes before
 * it gives the descriptor up.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {

// Writes all of `len` bytes, retrying interrupted and partial writes.
bool WriteAll(int fd, const unsigned char* data, int64_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(len));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= n;
  }
  return true;
}

}  // namespace

DFileStream::DFileStream() = default;

// Close has to come first, as its flush still writes from buffer_. Its result is lost here, so a
// writer that must know of a failure calls Close itself.
DFileStream::~DFileStream() {
  Close();
  MKfree(buffer_);
}

int32_t DFileStream::Open(const char* path, Mode mode) {
  Close();
  const int flags = mode == kRead ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  const int fd = ::open(path, flags | O_CLOEXEC, 0666);
  if (fd < 0) return kErrArgument;
  return Attach(fd, mode, true);
}

int32_t DFileStream::Attach(int fd, Mode mode, bool owned) {
  Close();
  // The buffer outlives Close, so a stream that is opened again does not allocate again.
  if (!buffer_) {
    buffer_ = static_cast<unsigned char*>(MKallocI(kBufferSize, kMKDefaultPool));
    if (!buffer_) {
      // An owned descriptor is consumed even when Attach fails, so the caller must not close it
      // again.
      if (owned) ::close(fd);
      return kErrNoMemory;
    }
  }
  fd_ = fd;
  owned_ = owned;
  mode_ = mode;
  struct stat st;
  // Only regular files count as seekable; for pipes and devices the position is counted from 0 and
  // lseek is not called.
  seekable_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const off_t at = seekable_ ? ::lseek(fd, 0, SEEK_CUR) : 0;
  filePos_ = at < 0 ? 0 : at;
  readPos_ = readEnd_ = writeLen_ = 0;
  return kOk;
}

int32_t DFileStream::Flush() {
  if (fd_ < 0 || writeLen_ == 0) return kOk;
  const bool ok = WriteAll(fd_, buffer_, writeLen_);
  filePos_ += writeLen_;
  writeLen_ = 0;
  return ok ? kOk : kErrStreamIO;
}

int32_t DFileStream::Close() {
  if (fd_ < 0) return kOk;
  int32_t r = Flush();
  // An owned descriptor is closed whatever the flush gave. A failing close matters only after
  // writing, where it can report a late write error, and it does not replace an earlier flush
  // error.
  if (owned_ && ::close(fd_) != 0 && r == kOk && mode_ == kWrite) r = kErrStreamIO;
  fd_ = -1;
  return r;
}

int64_t DFileStream::GetPosition() {
  if (fd_ < 0) return StreamFailure(kErrArgument);
  // After a fill of 100 bytes of which 30 were taken, filePos_ is 100 and the position is 100 -
  // (100 - 30) = 30.
  return mode_ == kRead ? filePos_ - (readEnd_ - readPos_) : filePos_ + writeLen_;
}

int64_t DFileStream::GetSize() {
  if (fd_ < 0) return StreamFailure(kErrArgument);
  struct stat st;
  if (!seekable_ || ::fstat(fd_, &st) != 0) return StreamFailure(kErrUnsupported);
  // Bytes still in the write buffer count too: 10 bytes in the file, filePos_ at 10 and 5 pending
  // give 15.
  const int64_t end = filePos_ + writeLen_;
  return st.st_size > end ? st.st_size : end;
}

int64_t DFileStream::SyncForSeek() {
  if (mode_ == kWrite) {
    const int32_t r = Flush();
    if (r != kOk) return StreamFailure(r);
  } else {
    // Dropping the unread bytes moves the counted position back to the caller's; the descriptor
    // itself is still ahead until Seek calls lseek.
    filePos_ -= readEnd_ - readPos_;
    readPos_ = readEnd_ = 0;
  }
  return 0;
}

int64_t DFileStream::Seek(int32_t origin, int64_t offset) {
  if (fd_ < 0) return StreamFailure(kErrArgument);
  int64_t target;
  switch (origin) {
    case kSeekSet:
      target = offset;
      break;
    case kSeekCur: {
      const int64_t at = GetPosition();
      // Tested by subtraction because the sum itself could overflow; a negative offset cannot, as
      // the position is not below zero.
      if (offset > 0 && offset > INT64_MAX - at) return StreamFailure(kErrArgument);
      target = at + offset;
      break;
    }
    case kSeekEnd: {
      const int64_t size = GetSize();
      if (size < 0) return size;
      target = size + offset;
      break;
    }
    default:
      return StreamFailure(kErrArgument);
  }
  if (target < 0) return StreamFailure(kErrArgument);
  // A seek to the current place keeps the buffer and works on a pipe too, so it can serve to ask
  // for the position.
  if (target == GetPosition()) return target;
  if (!seekable_) return StreamFailure(kErrUnsupported);
  const int64_t r = SyncForSeek();
  if (r < 0) return r;
  if (::lseek(fd_, target, SEEK_SET) < 0) return StreamFailure(kErrArgument);
  filePos_ = target;
  return target;
}

// Overwrites the buffer from its start, so the caller must have used up what it held. A return of
// 0 means the end of the input.
int64_t DFileStream::FillReadBuffer() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return StreamFailure(kErrStreamIO);
    readPos_ = 0;
    readEnd_ = static_cast<int32_t>(n);
    filePos_ += n;
    return n;
  }
}

// Moves the unread bytes to the front and reads on until `len` are held or the input ends,
// consuming none. With readPos_ 90, readEnd_ 100 and `len` 30, 10 bytes move and at least 20 more
// are read. `len` must not exceed kBufferSize, or the space left would reach zero and look like
// the end.
int64_t DFileStream::BufferAtLeast(int32_t len) {
  const int32_t kept = readEnd_ - readPos_;
  if (kept && readPos_) std::memmove(buffer_, buffer_ + readPos_, static_cast<size_t>(kept));
  readPos_ = 0;
  readEnd_ = kept;
  while (readEnd_ < len) {
    const ssize_t n = ::read(fd_, buffer_ + readEnd_, static_cast<size_t>(kBufferSize - readEnd_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return StreamFailure(kErrStreamIO);
    if (n == 0) break;
    readEnd_ += static_cast<int32_t>(n);
    filePos_ += n;
  }
  return readEnd_;
}

int64_t DFileStream::Read(void* buf, int32_t len) {
  if (fd_ < 0 || mode_ != kRead || len < 0 || (len > 0 && !buf)) return StreamFailure(kErrArgument);
  unsigned char* dst = static_cast<unsigned char*>(buf);
  if (len <= readEnd_ - readPos_) {  // the common case: served from the buffer
    std::memcpy(dst, buffer_ + readPos_, static_cast<size_t>(len));
    readPos_ += len;
    return len;
  }
  if (!seekable_ && len <= kBufferSize) {
    // A pipe cannot tell what is left: gather the bytes first, so a short read keeps them.
    const int64_t held = BufferAtLeast(len);
    if (held < 0) return held;
    if (held < len) return StreamFailure(kErrEndOfData, static_cast<uint32_t>(held));
    std::memcpy(dst, buffer_, static_cast<size_t>(len));
    readPos_ = len;
    return len;
  }
  if (seekable_) {  // a short read must read nothing: check what is left first
    const int64_t size = GetSize();
    // Measured from the caller's position, not the descriptor's: at 90 in a file of 100, a read of
    // 20 fails with 10 reported and moves nothing.
    const int64_t left = size - GetPosition();
    if (size >= 0 && len > left)
      return StreamFailure(kErrEndOfData, static_cast<uint32_t>(left < 0 ? 0 : left));
  }
  int32_t done = 0;
  while (done < len) {
    if (readPos_ == readEnd_) {
      const int64_t n = FillReadBuffer();
      if (n < 0) return n;
      if (n == 0) {
        // A pipe ran dry during a read larger than the buffer; those bytes are gone.
        return StreamFailure(kErrEndOfData, static_cast<uint32_t>(done));
      }
    }
    const int32_t take = readEnd_ - readPos_ < len - done ? readEnd_ - readPos_ : len - done;
    std::memcpy(dst + done, buffer_ + readPos_, static_cast<size_t>(take));
    readPos_ += take;
    done += take;
  }
  return len;
}

int64_t DFileStream::Write(const void* buf, int32_t len) {
  if (fd_ < 0 || mode_ != kWrite || len < 0 || (len > 0 && !buf))
    return StreamFailure(kErrArgument);
  if (len <= kBufferSize - writeLen_) {
    std::memcpy(buffer_ + writeLen_, buf, static_cast<size_t>(len));
    writeLen_ += len;
    return len;
  }
  // What is buffered goes out first, so that the bytes reach the file in the order they were
  // written.
  const int32_t r = Flush();
  if (r != kOk) return StreamFailure(r);
  // Data that would fill the whole buffer goes straight to the descriptor, which saves a copy.
  if (len >= kBufferSize) {
    if (!WriteAll(fd_, static_cast<const unsigned char*>(buf), len))
      return StreamFailure(kErrStreamIO);
    filePos_ += len;
    return len;
  }
  std::memcpy(buffer_, buf, static_cast<size_t>(len));
  writeLen_ = len;
  return len;
}

int64_t DFileStream::SetSize(int64_t size) {
  if (fd_ < 0 || mode_ != kWrite || size < 0) return StreamFailure(kErrArgument);
  // Pending bytes must reach the file before it is resized, or they would be written after the
  // cut. ftruncate does not move the offset, so the position stays as well.
  const int32_t r = Flush();
  if (r != kOk) return StreamFailure(r);
  if (::ftruncate(fd_, size) != 0) return StreamFailure(kErrStreamIO);
  return size;
}

}  // namespace pdfcodecs
