// INPUT and OUTPUT of every command.
//
// INPUT: a regular file is read in place. Standard input, pipes and devices have no size
// to ask for: what is read of them goes to an unlinked temporary file (in $TMPDIR, else
// /tmp), never to memory, and only as far as the command reads, so a header can be checked
// before the rest arrives. A command sets the most it takes from such a stream. A command
// that reads once front to back (a digest) reads such a stream as it comes instead.
//
// OUTPUT: opened (and created when absent) before the work starts, so a path that cannot
// be written fails early; an existing file keeps its bytes until the first write. A run
// that fails keeps what was written; a file it created and left empty is removed, and an
// existing file it never wrote to is left as it was.
#ifndef PDFC_TOOLS_COMMAND_FILES_H
#define PDFC_TOOLS_COMMAND_FILES_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// An unlinked temporary file in $TMPDIR, else /tmp: its descriptor, or -1 with errno set
// and *dir naming where it was to be.
int MakeTemporaryFile(std::string* dir);

class InputFile : public pdfcodecs::DSIO {
 public:
  enum class Access {
    kRandom,      // any order: a stream is held in a temporary file
    kFrontToBack  // ReadSome only, front to back: a stream is read as it comes
  };

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Opens `path` ("-": standard input) and reads nothing yet; `limit` is the most taken
  // from a stream. 0, or a result code with *what saying what failed (a path that cannot
  // be opened is kErrStreamIO, with the system's reason).
  int32_t Open(const std::string& path, int64_t limit, std::string* what,
               Access access = Access::kRandom);
  // Reads up to `len` bytes from the position on: the count (0 at the end) or a negative
  // stream result.
  int64_t ReadSome(void* buf, int32_t len);
  // The bytes from Start() to the end; a stream is read to its end for it. 0, or a result
  // code with *what (kErrLimits for a stream longer than the limit).
  int32_t Measure(int64_t* length, std::string* what);
  // Where the data starts: the offset a redirected standard input was left at, else 0.
  int64_t Start() const { return start_; }
  // Whether a stream ran past the limit; its size is then a kErrLimits failure.
  bool OverLimit() const { return overLimit_; }
  // "standard input" or "INPUT 'path'", for messages.
  const std::string& Name() const { return name_; }
  const struct stat& Stat() const { return st_; }

  int64_t GetPosition() override;
  int64_t GetSize() override;
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;

 private:
  bool Spooled() const { return source_ >= 0 && spool_ >= 0; }
  bool Direct() const { return source_ >= 0 && spool_ < 0; }
  // Copies the stream to the spool until it holds `end` bytes, or the stream or the limit
  // ends; 0 or a result code.
  int32_t SpoolTo(int64_t end);

  pdfcodecs::DFileStream file_;  // the regular file, or the spool
  std::string name_;
  struct stat st_ {};
  int64_t start_ = 0;
  int64_t limit_ = 0;
  int source_ = -1;  // the stream being spooled
  bool ownsSource_ = false;
  int spool_ = -1;
  int64_t spooled_ = 0;
  bool ended_ = false;
  bool overLimit_ = false;
  std::vector<uint8_t> chunk_;
};

class OutputFile : public pdfcodecs::DSIO {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An output neither finished nor abandoned is abandoned.
  ~OutputFile() override;

  // Opens `path` ("-": standard output) for writing. 0, or a result code with *what.
  int32_t Open(const std::string& path, std::string* what);
  // Ends a run that succeeded: an existing file never written to is emptied, everything is
  // written out and the file closed. 0, or a result code with *what.
  int32_t Finish(std::string* what);
  // Ends a run that failed: what was written stays; a file Open created that is still
  // empty is removed.
  void Abandon();
  // Empty, or what failed when a write did ("cannot write OUTPUT 'x' (reason)").
  const std::string& WriteProblem() const { return problem_; }

  int64_t GetPosition() override;
  int64_t GetSize() override;
  int64_t Seek(int32_t origin, int64_t offset) override;
  int64_t Read(void* buf, int32_t len) override;
  int64_t Write(const void* buf, int32_t len) override;
  int64_t SetSize(int64_t size) override;

 private:
  // Before the first write: an existing regular file is emptied. 0 or a result code.
  int32_t Touch();
  int64_t Noted(int64_t result);

  pdfcodecs::DFileStream file_;
  std::string path_;
  std::string name_;
  std::string problem_;
  bool open_ = false;
  bool created_ = false;   // Open made the file
  bool truncate_ = false;  // an existing regular file, emptied at the first write
  bool touched_ = false;
  struct stat st_ {};
};

// Whether writing OUTPUT (`outputPath`, "-": standard output) would overwrite INPUT.
bool SameFile(const InputFile& in, const std::string& outputPath);

}  // namespace pdfcodecs_tool

#endif
