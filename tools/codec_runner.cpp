#include "codec_runner.h"

#include "command_files.h"
#include "image_output.h"
#include "pdfcodecs/results.h"
#include "predictor_rows.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

// A memory stream that refuses to grow past kMaxPictureBytes.
class PictureBuffer : public DSizedMemoryBlock {
 public:
  int64_t Write(const void* buf, int32_t len) override {
    if (len > kMaxPictureBytes - GetPosition()) {
      full_ = true;
      return pdfcodecs::StreamFailure(pdfcodecs::kErrLimits);
    }
    return DSizedMemoryBlock::Write(buf, len);
  }
  // A failure after the picture outgrew its cap, told with the way round it.
  Outcome Failure(int32_t code) const {
    if (!full_) return {code, {}};
    return {code, "the picture grows past " + std::to_string(kMaxPictureBytes) +
                      " bytes, the most --format=pnm and png hold in memory; --format=raw "
                      "writes the rows as they are decoded, without a cap"};
  }

 private:
  bool full_ = false;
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
  if (Failed(o.code)) return picture.Failure(o.code);
  if (Failed(finished)) return picture.Failure(finished);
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
  const Outcome o{job.filter->decode(&picture, in, length, start, job.settings), {}};
  if (Failed(o.code)) return picture.Failure(o.code);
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

}  // namespace

bool CheckJob(const Job& job, std::string* why) {
  const Format format = FormatOf(job);
  if (format != kFormatRaw && DecodesToPicture(*job.filter)) return true;
  if (format != kFormatRaw && !UsesRowPredictor(job.settings)) {
    *why = "--format=" + std::string(format == kFormatPnm ? "pnm" : "png") +
           " needs --Predictor=2 or 10..15: the rows of a picture";
    return false;
  }
  if (!UsesRowPredictor(job.settings)) return true;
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
  if (job.direction != Command::kEncode || !UsesRowPredictor(job.settings)) return 0;
  RowGeometry g;
  MakeRowGeometry(job.settings, &g, why);
  if (length % g.rowBytes != 0) {
    *why = "the input of " + std::to_string(length) + " bytes is not a whole number of rows of " +
           std::to_string(g.rowBytes) + " bytes (Colors x BitsPerComponent x Columns / 8)";
    return pdfcodecs::kErrArgument;
  }
  if (length / g.rowBytes * (g.rowBytes + g.HeadBytes()) > kMaxFilterInput) {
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
  if (UsesRowPredictor(job.settings))
    return decode ? DecodeWithPredictor(job, out, in, length, start)
                  : EncodeWithPredictor(job, out, in, length, start);
  const FilterEntry entry = decode ? job.filter->decode : job.filter->encode;
  return {entry(out, in, length, start, job.settings), {}};
}

int RunFilterCommand(const Invocation& inv) {
  const Job job{inv.filter, inv.command, inv.settings};
  std::string why;
  if (!CheckJob(job, &why)) return UsageError(why);
  if (!JobSupported(job, &why)) {
    PrintResultLine(why, pdfcodecs::kErrUnsupported);
    return kExitFailure;
  }

  InputFile in;
  int32_t r = in.Open(inv.input, kMaxFilterInput, &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }
  if (SameFile(in, inv.output)) return UsageError("INPUT and OUTPUT are the same file");
  int64_t length = 0;
  r = in.Measure(&length, &why);
  if (!Failed(r)) r = CheckInputSize(job, &in, length, in.Start(), &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }

  OutputFile out;
  r = out.Open(inv.output, &why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }
  const Outcome o = RunJob(job, &out, &in, static_cast<int32_t>(length), in.Start());
  const std::string what = std::string(DirectionName(job.direction)) + " " + job.filter->name;
  if (Failed(o.code)) {
    out.Abandon();
    if (!out.WriteProblem().empty())
      PrintResultLine(out.WriteProblem(), o.code);
    else
      PrintResultLine(what + " failed" + (o.note.empty() ? "" : ": " + o.note), o.code);
    return kExitFailure;
  }
  r = out.Finish(&why);
  if (Failed(r)) {
    PrintResultLine(why, r);
    return kExitFailure;
  }
  const int status = ExitStatusFor(o.code);
  if (status == kExitWarning)
    PrintResultLine("warning: " + what + (o.note.empty() ? "" : ": " + o.note), o.code);
  return status;
}

}  // namespace pdfcodecs_tool
