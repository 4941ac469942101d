/*
 * Holds a byte stream that is written first and read afterwards, in memory up to 8 MiB and in a
 * temporary file beyond that. Stream calls go to whichever store is current, and the switch
 * happens inside a write. EndWriting must come between the two phases: before it reads are
 * refused, after it writes are.
 */
#include "stage_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_files.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DFileStream;
using pdfcodecs::Failed;
using pdfcodecs::StreamFailure;

// Results up to this size are never written to disk.
constexpr int64_t kInMemory = int64_t{8} << 20;

}  // namespace

StageBuffer::StageBuffer(int64_t limit)
    : limit_(limit), memory_(std::make_unique<pdfcodecs::DSizedMemoryBlock>()) {}

// fd_ is still set here only if EndWriting did not hand it to the stream.
StageBuffer::~StageBuffer() {
  file_.Close();
  if (fd_ >= 0) ::close(fd_);
}

pdfcodecs::DSIO* StageBuffer::Current() {
  return memory_ ? static_cast<pdfcodecs::DSIO*>(memory_.get()) : &file_;
}

int32_t StageBuffer::Spill() {
  std::string dir;
  fd_ = MakeTemporaryFile(&dir);
  if (fd_ < 0) {
    problem_ = "cannot make a temporary file in '" + dir + "' to hold a filter's result (" +
               std::strerror(errno) + ")";
    return pdfcodecs::kErrStreamIO;
  }
  int32_t r = file_.Attach(fd_, DFileStream::kWrite, false);
  const int64_t size = memory_->GetSize();
  if (!Failed(r) && size > 0)
    r = pdfcodecs::CodeOf(file_.Write(memory_->GetDataPtr(), static_cast<int32_t>(size)));
  // The write that caused the move comes next and must land at the offset it had in memory.
  if (!Failed(r)) r = pdfcodecs::CodeOf(file_.Seek(pdfcodecs::kSeekSet, memory_->GetPosition()));
  if (Failed(r)) {
    problem_ = "cannot write a temporary file in '" + dir + "' to hold a filter's result";
    return r;
  }
  // Dropped last, since a null memory_ is what sends Current to the file.
  memory_.reset();
  return pdfcodecs::kOk;
}

int32_t StageBuffer::EndWriting() {
  if (reading_) return pdfcodecs::kOk;
  reading_ = true;
  if (memory_) return pdfcodecs::CodeOf(memory_->Seek(pdfcodecs::kSeekSet, 0));
  // Spill attached the descriptor without giving it away, so it outlasts this Close and can be
  // attached again for reading.
  int32_t r = file_.Close();
  if (!Failed(r)) r = file_.Attach(fd_, DFileStream::kRead, true);
  if (Failed(r)) {
    if (problem_.empty()) problem_ = "cannot write the temporary file of a filter's result";
    return r;
  }
  fd_ = -1;  // the stream owns it now
  return pdfcodecs::CodeOf(file_.Seek(pdfcodecs::kSeekSet, 0));
}

int64_t StageBuffer::GetPosition() {
  return Current()->GetPosition();
}

int64_t StageBuffer::GetSize() {
  return Current()->GetSize();
}

int64_t StageBuffer::Seek(int32_t origin, int64_t offset) {
  return Current()->Seek(origin, offset);
}

int64_t StageBuffer::Read(void* buf, int32_t len) {
  if (!reading_) return StreamFailure(pdfcodecs::kErrUnsupported);
  return Current()->Read(buf, len);
}

int64_t StageBuffer::Write(const void* buf, int32_t len) {
  if (reading_) return StreamFailure(pdfcodecs::kErrUnsupported);
  const int64_t at = GetPosition();
  if (at < 0) return at;
  // Checked before anything is stored: with limit 100 at position 90, 10 bytes pass and 11 are
  // refused whole.
  if (len > limit_ - at) {
    problem_ = "a filter's result grows past " + std::to_string(limit_) +
               " bytes, the most the next filter of the chain takes";
    return StreamFailure(pdfcodecs::kErrLimits);
  }
  // A result of exactly 8388608 bytes stays in memory; one more byte spills.
  if (memory_ && at + len > kInMemory) {
    const int32_t r = Spill();
    if (Failed(r)) return StreamFailure(r);
  }
  return Current()->Write(buf, len);
}

}  // namespace pdfcodecs_tool
