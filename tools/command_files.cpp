/*
 * Gives a command its input and output as streams over file descriptors. InputFile::Open picks one
 * of three paths: a regular file is attached to file_, a stream needing random access is copied by
 * SpoolTo into a temporary file that file_ reads, and a front-to-back stream is read straight from
 * source_. On the output side, Open comes first, writes pass through Touch and Noted, and Finish
 * or Abandon ends the run. Noted keeps the first failure, so Finish can fail a run whose caller
 * missed it.
 */
#include "command_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DFileStream;
using pdfcodecs::Failed;
using pdfcodecs::StreamFailure;

constexpr size_t kChunk = 65536;

std::string Reason() {
  return std::string(" (") + std::strerror(errno) + ")";
}

// pwrite takes its own offset and leaves the descriptor's position alone, so filling the spool
// does not move the reader that shares the descriptor through file_. Short writes go round again.
bool WriteAt(int fd, const uint8_t* data, size_t len, int64_t at) {
  while (len > 0) {
    const ssize_t n = ::pwrite(fd, data, len, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

int MakeTemporaryFile(std::string* dir) {
  const char* tmp = std::getenv("TMPDIR");
  *dir = tmp && *tmp ? tmp : "/tmp";
  std::string name = *dir + "/pdfcodecs-XXXXXX";
  const int fd = ::mkostemp(&name[0], O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// --- InputFile ---------------------------------------------------------------------------

InputFile::~InputFile() {
  if (ownsSource_) ::close(source_);
}

int32_t InputFile::Open(const std::string& path, int64_t limit, std::string* what, Access access) {
  const bool isStdin = path == "-";
  name_ = isStdin ? "standard input" : "INPUT '" + path + "'";
  *what = "cannot read " + name_;
  limit_ = limit;
  const int fd = isStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Opening a directory read-only succeeds, so it is caught here and given EISDIR for the message.
  // The close comes after Reason so that it cannot replace errno.
  if (fd < 0 || ::fstat(fd, &st_) != 0 || S_ISDIR(st_.st_mode)) {
    if (fd >= 0 && S_ISDIR(st_.st_mode)) errno = EISDIR;
    *what += Reason();
    if (!isStdin && fd >= 0) ::close(fd);
    return pdfcodecs::kErrStreamIO;
  }
  if (S_ISREG(st_.st_mode)) {
    const int32_t r = file_.Attach(fd, DFileStream::kRead, !isStdin);
    if (Failed(r)) return r;
    start_ = file_.GetPosition();
    return pdfcodecs::kOk;
  }
  // From here on source_ marks a stream: Direct while spool_ is -1, Spooled once it is set. In the
  // direct case file_ is never attached, which is why ReadSome handles it separately.
  source_ = fd;
  ownsSource_ = !isStdin;
  if (access == Access::kFrontToBack) return pdfcodecs::kOk;
  std::string dir;
  spool_ = MakeTemporaryFile(&dir);
  if (spool_ < 0) {
    *what = "cannot make a temporary file in '" + dir + "' to hold " + name_ + Reason();
    return pdfcodecs::kErrStreamIO;
  }
  return file_.Attach(spool_, DFileStream::kRead, true);
}

int32_t InputFile::SpoolTo(int64_t end) {
  if (chunk_.empty()) chunk_.resize(kChunk);
  while (!ended_ && spooled_ < end) {
    const int64_t room = limit_ - spooled_;
    // At the limit one byte more tells whether the stream goes on.
    const size_t want = room > 0 ? static_cast<size_t>(std::min<int64_t>(kChunk, room)) : 1;
    // With limit_ 100, once 100 bytes are spooled room is 0 and a single byte is asked for.
    // Getting it sets overLimit_ and the byte is dropped; getting end of file means the stream
    // fitted exactly.
    const ssize_t n = ::read(source_, chunk_.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return pdfcodecs::kErrStreamIO;
    if (n == 0 || room <= 0) {
      overLimit_ = n > 0;
      ended_ = true;
      break;
    }
    if (!WriteAt(spool_, chunk_.data(), static_cast<size_t>(n), spooled_))
      return pdfcodecs::kErrStreamIO;
    spooled_ += n;
  }
  return pdfcodecs::kOk;
}

int32_t InputFile::Measure(int64_t* length, std::string* what) {
  const int64_t size = GetSize();
  if (size >= 0 && size - start_ <= limit_) {
    *length = size - start_;
    return pdfcodecs::kOk;
  }
  // An over-limit stream also yields a negative size, but no read failed, so it goes on to the
  // kErrLimits message below.
  if (size < 0 && !overLimit_) {
    *what = "cannot read " + name_ + Reason();
    return pdfcodecs::CodeOf(size);
  }
  *what = name_ + " holds " +
          (overLimit_ ? "more than " + std::to_string(limit_) : std::to_string(size - start_)) +
          " bytes; this command takes at most " + std::to_string(limit_);
  return pdfcodecs::kErrLimits;
}

int64_t InputFile::GetPosition() {
  return file_.GetPosition();
}

int64_t InputFile::GetSize() {
  if (!Spooled()) return file_.GetSize();
  const int32_t r = SpoolTo(INT64_MAX);
  if (Failed(r)) return StreamFailure(r);
  return overLimit_ ? StreamFailure(pdfcodecs::kErrLimits) : spooled_;
}

int64_t InputFile::Seek(int32_t origin, int64_t offset) {
  // Only a seek from the end needs the stream's whole length; other origins read nothing from it,
  // and a later Read fetches what is missing.
  if (Spooled() && origin == pdfcodecs::kSeekEnd) {
    const int64_t size = GetSize();
    if (size < 0) return size;
  }
  return file_.Seek(origin, offset);
}

int64_t InputFile::Read(void* buf, int32_t len) {
  if (Spooled() && len > 0) {
    const int64_t at = file_.GetPosition();
    if (at < 0) return at;
    const int32_t r = SpoolTo(at + len);
    if (Failed(r)) return StreamFailure(r);
  }
  return file_.Read(buf, len);
}

int64_t InputFile::ReadSome(void* buf, int32_t len) {
  if (Direct()) {
    for (;;) {
      const ssize_t n = ::read(source_, buf, static_cast<size_t>(len));
      if (n >= 0) return n;
      if (errno != EINTR) return StreamFailure(pdfcodecs::kErrStreamIO);
    }
  }
  const int64_t at = GetPosition();
  if (at < 0) return at;
  if (Spooled()) {
    const int32_t r = SpoolTo(at + len);
    if (Failed(r)) return StreamFailure(r);
  }
  const int64_t end = Spooled() ? spooled_ : file_.GetSize();
  if (end < 0) return end;
  // Cuts the request to what exists: with 10 bytes held, position 8 and len 5, n is 2. A position
  // past the end gives 0, not a negative count.
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(len, std::max<int64_t>(end - at, 0)));
  if (n == 0) return 0;
  const int64_t r = file_.Read(buf, n);
  return r < 0 ? r : n;
}

int64_t InputFile::Write(const void*, int32_t) {
  return StreamFailure(pdfcodecs::kErrUnsupported);
}

// --- OutputFile --------------------------------------------------------------------------

OutputFile::~OutputFile() {
  Abandon();
}

int32_t OutputFile::Open(const std::string& path, std::string* what) {
  const bool isStdout = path == "-";
  path_ = path;
  name_ = isStdout ? "standard output" : "OUTPUT '" + path + "'";
  *what = "cannot write " + name_;
  int fd = 1;
  if (!isStdout) {
    // O_EXCL makes created_ true only when this call made the file; Abandon removes no other.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd >= 0;
    // An existing file is opened without emptying it; one that vanished meanwhile, or a
    // link to nowhere, is created but never removed.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      *what += Reason();
      return pdfcodecs::kErrStreamIO;
    }
  }
  if (::fstat(fd, &st_) != 0) st_ = {};
  truncate_ = !isStdout && !created_ && S_ISREG(st_.st_mode);
  const int32_t r = file_.Attach(fd, DFileStream::kWrite, !isStdout);
  if (Failed(r)) {
    if (created_) ::unlink(path.c_str());
    return r;
  }
  open_ = true;
  return pdfcodecs::kOk;
}

// errno must still be that of the failing call, so results are passed in straight away. Later
// failures do not replace the first message.
int64_t OutputFile::Noted(int64_t result) {
  if (result < 0 && problem_.empty()) problem_ = "cannot write " + name_ + Reason();
  return result;
}

int32_t OutputFile::Touch() {
  if (touched_) return pdfcodecs::kOk;
  // Set before the attempt, so emptying is tried once; if it fails, problem_ still makes Finish
  // report a failure.
  touched_ = true;
  if (!truncate_) return pdfcodecs::kOk;
  const int64_t r = Noted(file_.SetSize(0));
  return r < 0 ? pdfcodecs::CodeOf(r) : pdfcodecs::kOk;
}

int32_t OutputFile::Finish(std::string* what) {
  if (!open_) return pdfcodecs::kOk;
  int32_t r = Touch();
  // Closed even when Touch failed; clearing open_ keeps Abandon from closing it again. Of two
  // errors, the earlier is returned.
  const int32_t closed = file_.Close();
  open_ = false;
  if (!Failed(r) && Failed(closed)) {
    Noted(StreamFailure(closed));
    r = closed;
  }
  // A write that failed earlier fails the run even when nothing reported it.
  if (!Failed(r) && !problem_.empty()) r = pdfcodecs::kErrStreamIO;
  if (!Failed(r)) {
    created_ = false;  // the run's file, even when empty
    return pdfcodecs::kOk;
  }
  *what = problem_;
  Abandon();
  return r;
}

void OutputFile::Abandon() {
  if (open_) file_.Close();  // what the library wrote stays
  open_ = false;
  if (!created_) return;
  created_ = false;
  struct stat now;
  // The path may name another file by now, so device and inode must match those seen at Open. The
  // size is taken after the close above.
  if (::stat(path_.c_str(), &now) == 0 && now.st_dev == st_.st_dev && now.st_ino == st_.st_ino &&
      now.st_size == 0)
    ::unlink(path_.c_str());
}

int64_t OutputFile::GetPosition() {
  return file_.GetPosition();
}

int64_t OutputFile::GetSize() {
  if (truncate_ && !touched_) return 0;  // emptied at the first write
  return file_.GetSize();
}

int64_t OutputFile::Seek(int32_t origin, int64_t offset) {
  // A failed seek is noted too and fails the run at Finish. Seeking alone does not empty an
  // existing file.
  return Noted(file_.Seek(origin, offset));
}

int64_t OutputFile::Read(void* buf, int32_t len) {
  return file_.Read(buf, len);
}

int64_t OutputFile::Write(const void* buf, int32_t len) {
  const int32_t r = Touch();
  if (Failed(r)) return StreamFailure(r);
  return Noted(file_.Write(buf, len));
}

int64_t OutputFile::SetSize(int64_t size) {
  const int32_t r = Touch();
  if (Failed(r)) return StreamFailure(r);
  return Noted(file_.SetSize(size));
}

// --- both --------------------------------------------------------------------------------

bool SameFile(const InputFile& in, const std::string& outputPath) {
  if (!S_ISREG(in.Stat().st_mode)) return false;
  struct stat st;
  const int r = outputPath == "-" ? ::fstat(1, &st) : ::stat(outputPath.c_str(), &st);
  // Device and inode also match through links and differently spelled paths; an output that does
  // not exist yet fails stat and is no match.
  return r == 0 && st.st_dev == in.Stat().st_dev && st.st_ino == in.Stat().st_ino;
}

}  // namespace pdfcodecs_tool
