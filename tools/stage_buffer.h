// What one filter of a chain hands to the next: written once front to back, then read.
// Small results stay in memory; a larger one moves to an unlinked temporary file (as
// standard input does), so no result is held in memory whole.
#ifndef PDFC_TOOLS_STAGE_BUFFER_H
#define PDFC_TOOLS_STAGE_BUFFER_H

#include <cstdint>
#include <memory>
#include <string>

#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

class StageBuffer : public pdfcodecs::DSIO {
 public:
  // A write past `limit` bytes fails with kErrLimits.
  explicit StageBuffer(int64_t limit);
  StageBuffer(const StageBuffer&) = delete;
  StageBuffer& operator=(const StageBuffer&) = delete;
  ~StageBuffer() override;

  // Ends writing: from here on the bytes are read from the start. 0 or a result code.
  int32_t EndWriting();
  // Empty, or what went wrong with the buffer: its limit reached, or its temporary file.
  const std::string& Problem() const { return problem_; }

  int64_t GetPosition() override;
  int64_t GetSize() override;
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;

 private:
  // Moves the bytes held in memory to a temporary file; 0 or a result code.
  int32_t Spill();
  pdfcodecs::DSIO* Current();

  int64_t limit_;
  std::unique_ptr<pdfcodecs::DSizedMemoryBlock> memory_;
  pdfcodecs::DFileStream file_;  // written, then read
  int fd_ = -1;                  // the temporary file, once there is one
  bool reading_ = false;
  std::string problem_;
};

}  // namespace pdfcodecs_tool

#endif
