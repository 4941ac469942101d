#include "codec_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image_output.h"
#include "pdfcodecs/results.h"
#include "predictor_rows.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DFileStream;
using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

constexpr int64_t kMaxFilterInput = INT32_MAX;
constexpr size_t kStdinChunk = 65536;

// A memory stream that refuses to grow past kMaxPictureBytes.
class PictureBuffer : public DSizedMemoryBlock {
 public:
  int64_t Write(const void* buf, int32_t len) override {
    if (len > kMaxPictureBytes - GetPosition())
      return pdfcodecs::StreamFailure(pdfcodecs::kErrLimits);
    return DSizedMemoryBlock::Write(buf, len);
  }
};

Format FormatOf(const Job& job) {
  return job.direction == Command::kDecode ? static_cast<Format>(job.settings.Get(kKeyFormat))
                                           : kFormatRaw;
}

void AddNote(Outcome* o, int32_t code, const std::string& note) {
  if (note.empty()) return;
  o->note = note;
  if (o->code == pdfcodecs::kOk || o->code == pdfcodecs::kDone) o->code = code;
}

// The filter's decode entry, or the one that also says what it repaired.
Outcome RunDecodeEntry(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  const FilterExtras* extras = job.filter->extras;
  Outcome o;
  o.code = extras && extras->decodeNoting
               ? extras->decodeNoting(out, in, length, start, job.settings, &o.note)
               : job.filter->decode(out, in, length, start, job.settings);
  return o;
}

Outcome DecodeWithPredictor(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  RowGeometry geometry;
  std::string why;
  MakeRowGeometry(job.settings, &geometry, &why);  // CheckJob has accepted it
  const Format format = FormatOf(job);
  PictureBuffer picture;
  UnpredictingSink rows(geometry, format == kFormatRaw ? out : &picture);
  Outcome o{job.filter->decode(&rows, in, length, start, job.settings), {}};
  // What the filter wrote reaches the output even when it then failed: the partial row too.
  std::string note;
  const int32_t finished = rows.Finish(&note);
  if (Failed(o.code)) return o;
  if (Failed(finished)) return {finished, {}};
  AddNote(&o, finished, note);
  if (format == kFormatRaw) return o;

  const Picture p{geometry, picture.GetDataPtr(), static_cast<size_t>(picture.GetSize())};
  const int32_t written = WritePicture(p, format, out);
  if (Failed(written))
    return {written, written == pdfcodecs::kErrFormat ? "the data holds no row to show" : ""};
  return o;
}

// A filter whose decoded data is a picture by itself: held whole, then written as one,
// with black as black.
Outcome DecodeToPicture(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  const PictureShape shape = job.filter->extras->picture(job.settings);
  PictureBuffer picture;
  const Outcome o = RunDecodeEntry(job, &picture, in, length, start);
  if (Failed(o.code)) return o;
  uint8_t* data = picture.GetDataPtr();
  const size_t size = data ? static_cast<size_t>(picture.GetSize()) : 0;
  if (shape.blackIs1)
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(~data[i]);
  const int32_t written = WritePicture({shape.geometry, data, size}, FormatOf(job), out);
  if (Failed(written))
    return {written, written == pdfcodecs::kErrFormat ? "the data holds no row to show" : ""};
  return o;
}

Outcome EncodeWithPredictor(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  RowGeometry geometry;
  std::string why;
  MakeRowGeometry(job.settings, &geometry, &why);
  DSizedMemoryBlock predicted;
  const int32_t r = PredictRows(geometry, PredictorMask(job.settings.Get(kKeyPredictor)),
                                &predicted, in, length, start);
  if (Failed(r)) return {r, {}};
  const int64_t size = predicted.GetSize();  // CheckInputSize keeps it within 32 bits
  return {job.filter->encode(out, &predicted, static_cast<int32_t>(size), 0, job.settings), {}};
}

const char* DirectionName(Command c) {
  return c == Command::kDecode ? "decode" : "encode";
}

// The input of a command: a regular file read in place, or anything else read whole.
struct Input {
  DFileStream file;
  DSizedMemoryBlock memory;
  DSIO* stream = nullptr;
  int64_t length = 0;
  int64_t start = 0;
  struct stat st {};
};

int32_t ReadWhole(int fd, DSizedMemoryBlock* memory) {
  memory->Create(0, 0);
  static uint8_t chunk[kStdinChunk];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return pdfcodecs::kErrStreamIO;
    if (n == 0) return pdfcodecs::kOk;
    if (memory->GetSize() + n > kMaxFilterInput) return pdfcodecs::kErrLimits;
    const int64_t w = memory->Write(chunk, static_cast<int32_t>(n));
    if (w < 0) return pdfcodecs::CodeOf(w);
  }
}

int32_t OpenInput(const std::string& path, Input* in, std::string* what) {
  const bool isStdin = path == "-";
  *what = isStdin ? "cannot read standard input" : "cannot read INPUT '" + path + "'";
  const int fd = isStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &in->st) != 0) {
    *what += std::string(" (") + std::strerror(errno) + ")";
    if (fd > 0) ::close(fd);
    return pdfcodecs::kErrArgument;
  }
  if (S_ISREG(in->st.st_mode)) {
    const int32_t r = in->file.Attach(fd, DFileStream::kRead, !isStdin);
    if (Failed(r)) return r;
    in->start = in->file.GetPosition();
    in->length = in->file.GetSize() - in->start;
    in->stream = &in->file;
    return pdfcodecs::kOk;
  }
  const int32_t r = ReadWhole(fd, &in->memory);
  if (!isStdin) ::close(fd);
  if (Failed(r)) return r;
  in->memory.Seek(pdfcodecs::kSeekSet, 0);
  in->length = in->memory.GetSize();
  in->stream = &in->memory;
  return pdfcodecs::kOk;
}

// Writing the output over the input would destroy it before it is read.
bool SameFile(const Input& in, const std::string& outputPath) {
  struct stat st;
  return outputPath != "-" && ::stat(outputPath.c_str(), &st) == 0 && S_ISREG(in.st.st_mode) &&
         st.st_dev == in.st.st_dev && st.st_ino == in.st.st_ino;
}

int32_t OpenOutput(const std::string& path, DFileStream* out, std::string* what) {
  if (path == "-") {
    *what = "cannot write standard output";
    return out->Attach(1, DFileStream::kWrite, false);
  }
  *what = "cannot write OUTPUT '" + path + "'";
  const int32_t r = out->Open(path.c_str(), DFileStream::kWrite);
  if (Failed(r)) *what += std::string(" (") + std::strerror(errno) + ")";
  return r;
}

}  // namespace

bool CheckJob(const Job& job, std::string* why) {
  const Format format = FormatOf(job);
  if (format != kFormatRaw && DecodesToPicture(*job.filter)) return true;
  if (format != kFormatRaw && !UsesPngPredictor(job.settings)) {
    *why = "--format=" + std::string(format == kFormatPnm ? "pnm" : "png") +
           " needs --Predictor=10..15: the rows of a picture";
    return false;
  }
  if (!UsesPngPredictor(job.settings)) return true;
  RowGeometry geometry;
  return MakeRowGeometry(job.settings, &geometry, why) && CanWritePicture(geometry, format, why);
}

bool JobSupported(const Job& job, std::string* why) {
  const bool decode = job.direction == Command::kDecode;
  if (!(decode ? job.filter->decode : job.filter->encode)) {
    *why = std::string(DirectionName(job.direction)) + " " + job.filter->name +
           " is not supported yet";
    return false;
  }
  if (job.settings.Get(kKeyPredictor) == kPredictorTiff) {
    *why = "Predictor 2 (TIFF) is not supported";
    return false;
  }
  return true;
}

int32_t CheckInputSize(const Job& job, DSIO* in, int64_t length, int64_t start, std::string* why) {
  if (length > kMaxFilterInput) {
    *why = "the input holds " + std::to_string(length) + " bytes; a filter takes at most " +
           std::to_string(kMaxFilterInput);
    return pdfcodecs::kErrLimits;
  }
  if (job.filter->extras && job.filter->extras->checkInput) {
    const int32_t r =
        job.filter->extras->checkInput(job.direction, job.settings, in, length, start, why);
    if (Failed(r)) return r;
  }
  if (job.direction != Command::kEncode || !UsesPngPredictor(job.settings)) return 0;
  RowGeometry g;
  MakeRowGeometry(job.settings, &g, why);
  if (length % g.rowBytes != 0) {
    *why = "the input of " + std::to_string(length) + " bytes is not a whole number of rows of " +
           std::to_string(g.rowBytes) + " bytes (Colors x BitsPerComponent x Columns / 8)";
    return pdfcodecs::kErrArgument;
  }
  if (length / g.rowBytes * (g.rowBytes + 1) > kMaxFilterInput) {
    *why = "the input with its filter-type bytes exceeds " + std::to_string(kMaxFilterInput) +
           " bytes";
    return pdfcodecs::kErrLimits;
  }
  return 0;
}

Outcome RunJob(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  const bool decode = job.direction == Command::kDecode;
  if (decode && FormatOf(job) != kFormatRaw && DecodesToPicture(*job.filter))
    return DecodeToPicture(job, out, in, length, start);
  if (UsesPngPredictor(job.settings))
    return decode ? DecodeWithPredictor(job, out, in, length, start)
                  : EncodeWithPredictor(job, out, in, length, start);
  if (decode) return RunDecodeEntry(job, out, in, length, start);
  return {job.filter->encode(out, in, length, start, job.settings), {}};
}

int RunFilterCommand(const Invocation& inv) {
  const Job job{inv.filter, inv.command, inv.settings};
  std::string why;
  if (!CheckJob(job, &why)) return UsageError(why);
  if (!JobSupported(job, &why)) {
    PrintResultLine(why, pdfcodecs::kErrUnsupported);
    return kExitFailure;
  }

  Input in;
  int32_t r = OpenInput(inv.input, &in, &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }
  if (SameFile(in, inv.output)) return UsageError("INPUT and OUTPUT are the same file");
  r = CheckInputSize(job, in.stream, in.length, in.start, &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }

  DFileStream out;
  r = OpenOutput(inv.output, &out, &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }
  const Outcome o = RunJob(job, &out, in.stream, static_cast<int32_t>(in.length), in.start);
  const int32_t closed = out.Close();

  const std::string what = std::string(DirectionName(job.direction)) + " " + job.filter->name;
  if (Failed(o.code)) {
    PrintResultLine(what + " failed" + (o.note.empty() ? "" : ": " + o.note), o.code);
    return kExitFailure;
  }
  if (Failed(closed)) {
    PrintResultLine(why, closed);
    return kExitFailure;
  }
  const int status = ExitStatusFor(o.code);
  if (status == kExitWarning)
    PrintResultLine("warning: " + what + (o.note.empty() ? "" : ": " + o.note), o.code);
  return status;
}

}  // namespace pdfcodecs_tool
