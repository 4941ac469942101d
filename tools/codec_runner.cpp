/*
 * Runs the decode and encode commands: it parses a chain of filters, checks it, and passes the
 * data through the filters one after another. RunFilterCommand settles what it can before the
 * output is opened, then RunChain calls RunJob for each stage, with a StageBuffer between
 * neighbours. RunJob picks the path of a stage: a picture held whole, rows with a predictor, or
 * the plain filter entry. The checks must come before the run, since the run paths ignore the
 * result of MakeRowGeometry and narrow lengths to 32 bits. Failures and warnings travel as Outcome
 * values and end as one result line and an exit status.
 */
#include "codec_runner.h"

#include <memory>
#include <vector>

#include "command_files.h"
#include "command_line.h"
#include "filter_chain.h"
#include "image_output.h"
#include "pdfcodecs/results.h"
#include "predictor_rows.h"
#include "result_text.h"
#include "stage_buffer.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;
using pdfcodecs::DSizedMemoryBlock;
using pdfcodecs::Failed;

// A memory stream that refuses to grow past kMaxPictureBytes.
class PictureBuffer : public DSizedMemoryBlock {
 public:
  int64_t Write(const void* buf, int32_t len) override {
    // Compares against the room left, so no sum can overflow. A write that does not fit is refused
    // whole: with 10 bytes left, 20 bytes store nothing.
    if (len > kMaxPictureBytes - GetPosition()) {
      // Stays set, so that the caller can tell the cap from other failures after the filter has
      // returned its own code.
      full_ = true;
      return pdfcodecs::StreamFailure(pdfcodecs::kErrLimits);
    }
    return DSizedMemoryBlock::Write(buf, len);
  }
  bool Full() const { return full_; }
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

// Encoding counts as raw whatever the settings hold, because --format is a decoding key.
Format FormatOf(const Job& job) {
  return job.direction == Command::kDecode ? static_cast<Format>(job.settings.Get(kKeyFormat))
                                           : kFormatRaw;
}

// The note replaces an earlier one, but the code gives way only if it was kOk or kDone; a warning
// already there keeps its code. An empty note changes nothing.
void AddNote(Outcome* o, int32_t code, const std::string& note) {
  if (note.empty()) return;
  o->note = note;
  if (o->code == pdfcodecs::kOk || o->code == pdfcodecs::kDone) o->code = code;
}

// The filter's decode entry, or the one that also says what it repaired.
Outcome RunDecodeEntry(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  // Both the extras and their decodeNoting entry are optional. Without them the plain entry runs
  // and the note stays empty.
  const FilterExtras* extras = job.filter->extras;
  Outcome o;
  o.code = extras && extras->decodeNoting
               ? extras->decodeNoting(out, in, length, start, job.settings, &o.note)
               : job.filter->decode(out, in, length, start, job.settings);
  return o;
}

// The filter writes into an UnpredictingSink, which undoes the predictor and passes the rows on:
// to the output for raw, or into memory for pnm and png, whose picture is written once the rows
// are complete.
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
  // Must run before the codes are looked at, or a row cut short by a failure would be lost. The
  // filter's own failure is then reported ahead of one from finishing.
  const int32_t finished = rows.Finish(&note);
  if (Failed(o.code)) return picture.Failure(o.code);
  if (Failed(finished)) return picture.Failure(finished);
  AddNote(&o, finished, note);
  if (format == kFormatRaw) return o;

  const Picture p{geometry, picture.GetDataPtr(), static_cast<size_t>(picture.GetSize())};
  const int32_t written = WritePicture(p, format, out);
  // kErrFormat is put into words as a picture without a single row; other failures go by their
  // code alone.
  if (Failed(written))
    return {written, written == pdfcodecs::kErrFormat ? "the data holds no row to show" : ""};
  return o;
}

// A filter whose decoded data is a picture by itself: held whole, then written as one,
// with black as black.
Outcome DecodeToPicture(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  // Used without a null test, which holds because RunJob comes here only after DecodesToPicture
  // has said yes.
  const FilterExtras* extras = job.filter->extras;
  PictureShape shape;
  PictureBuffer picture;
  Outcome o;
  // Some filters learn the picture's shape only while decoding and fill it in themselves; for the
  // others it follows from the settings beforehand.
  if (extras->decodeShaping) {
    o.code = extras->decodeShaping(&picture, in, length, start, job.settings, &shape, &o.note);
  } else {
    shape = extras->picture(job.settings);
    o = RunDecodeEntry(job, &picture, in, length, start);
  }
  // When the cap was hit, its explanation takes the place of whatever the filter said about the
  // refused write.
  if (Failed(o.code)) return picture.Full() ? picture.Failure(o.code) : o;
  uint8_t* data = picture.GetDataPtr();
  // An empty picture may have no memory behind it; the size is then 0, and the loop below touches
  // nothing.
  const size_t size = data ? static_cast<size_t>(picture.GetSize()) : 0;
  // Where 1 means black the whole buffer is complemented: 0xF0 becomes 0x0F, and padding bits turn
  // as well.
  if (shape.blackIs1)
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(~data[i]);
  const int32_t written = WritePicture({shape.geometry, data, size}, FormatOf(job), out);
  if (Failed(written))
    return {written, written == pdfcodecs::kErrFormat ? "the data holds no row to show" : ""};
  return o;
}

// Predicts all rows into memory first, because the filter's entry needs the length of its input up
// front. The filter then reads that copy from offset 0.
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

}  // namespace

// Settles whether the settings can work together, before any file is opened. A filter that decodes
// to a picture by itself passes at once with pnm or png, since its shape does not come from
// predictor rows. The later MakeRowGeometry calls rely on the geometry test made here.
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

// Must pass before RunJob, which calls the decode or encode entry without testing it for null. The
// filter may then refuse particular settings through its optional supports hook.
bool JobSupported(const Job& job, std::string* why) {
  const bool decode = job.direction == Command::kDecode;
  if (!(decode ? job.filter->decode : job.filter->encode)) {
    *why = std::string(job.filter->name) + " is not supported yet";
    return false;
  }
  const FilterExtras* extras = job.filter->extras;
  return !extras || !extras->supports || extras->supports(job.direction, job.settings, why);
}

// Checks the cap first, then the filter's own hook, then the rows of a predictor when encoding.
// The int32_t casts of the length elsewhere rely on the cap.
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
  // With 3 colors, 8 bits and 100 columns a row is 300 bytes: 3000 bytes are 10 rows, and 3001 are
  // refused.
  if (length % g.rowBytes != 0) {
    *why = "the input of " + std::to_string(length) + " bytes is not a whole number of rows of " +
           std::to_string(g.rowBytes) + " bytes (Colors x BitsPerComponent x Columns / 8)";
    return pdfcodecs::kErrArgument;
  }
  // The predicted data can be larger than the input. Those 10 rows with one head byte each come to
  // 3010 bytes, and it is this size that must stay under the cap.
  if (length / g.rowBytes * (g.rowBytes + g.HeadBytes()) > kMaxFilterInput) {
    *why = "the input with its filter-type bytes exceeds " + std::to_string(kMaxFilterInput) +
           " bytes";
    return pdfcodecs::kErrLimits;
  }
  return 0;
}

// The order of the tests matters: a filter that makes its own picture takes that path for pnm and
// png even if a row predictor is set.
Outcome RunJob(const Job& job, DSIO* out, DSIO* in, int32_t length, int64_t start) {
  const bool decode = job.direction == Command::kDecode;
  if (decode && FormatOf(job) != kFormatRaw && DecodesToPicture(*job.filter))
    return DecodeToPicture(job, out, in, length, start);
  if (UsesRowPredictor(job.settings))
    return decode ? DecodeWithPredictor(job, out, in, length, start)
                  : EncodeWithPredictor(job, out, in, length, start);
  if (decode) return RunDecodeEntry(job, out, in, length, start);
  return {job.filter->encode(out, in, length, start, job.settings), {}};
}

const char kDecodeUsage[] =
    "pdfcodecs decode FILTER[,FILTER...] [--[N.]Key=value ...] [INPUT [OUTPUT]]";
const char kEncodeUsage[] =
    "pdfcodecs encode FILTER[,FILTER...] [--[N.]Key=value ...] [INPUT [OUTPUT]]";

namespace {

// How a run of the chain ended: its first failure, else its first warning, with the
// filter (its place in the chain) that gave it.
struct ChainEnd {
  Outcome failure{pdfcodecs::kOk, {}};
  size_t failed = 0;
  Outcome warning{pdfcodecs::kOk, {}};
  size_t warned = 0;

  // Keeps the first of each kind. If one filter fails and the next then fails on the cut-off data,
  // the first is the cause and is the one reported. A success code that does not map to
  // kExitWarning leaves no trace.
  void Note(const Outcome& o, size_t stage) {
    if (Failed(o.code)) {
      if (!Failed(failure.code)) failure = o, failed = stage;
    } else if (ExitStatusFor(o.code) == kExitWarning && warning.code == pdfcodecs::kOk) {
      warning = o, warned = stage;
    }
  }
};

// The chain in the order it runs: decoding as written, encoding the other way round.
std::vector<size_t> RunOrder(const FilterChain& chain) {
  // Holds places in the chain as written, so labels stay right in either direction: three filters
  // run 0, 1, 2 when decoding and 2, 1, 0 when encoding.
  std::vector<size_t> order;
  for (size_t k = 0; k < chain.stages.size(); ++k)
    order.push_back(chain.direction == Command::kDecode ? k : chain.stages.size() - 1 - k);
  return order;
}

Job JobOf(const FilterChain& chain, size_t stage) {
  return {chain.stages[stage].filter, chain.direction, chain.stages[stage].settings};
}

// Runs every filter in turn, each over what the one before wrote; the last writes to
// `out`. A filter that fails hands on what it wrote before the failure, as a pipe of
// single runs would; the chain ends where a failure left nothing to hand on.
ChainEnd RunChain(const FilterChain& chain, OutputFile* out, InputFile* in, int64_t length) {
  ChainEnd end;
  const std::vector<size_t> order = RunOrder(chain);
  std::unique_ptr<StageBuffer> held;  // what the filter before wrote
  DSIO* source = in;
  int64_t start = in->Start();
  for (size_t k = 0; k < order.size(); ++k) {
    const Job job = JobOf(chain, order[k]);
    const bool last = k + 1 == order.size();
    std::unique_ptr<StageBuffer> next;
    if (!last) next = std::make_unique<StageBuffer>(kMaxFilterInput);
    std::string why;
    // The first stage was checked by RunFilterCommand. Braces evaluate from left to right, so
    // `why` is filled by the check before it is copied into the outcome.
    Outcome o{k == 0 ? pdfcodecs::kOk : CheckInputSize(job, source, length, start, &why), why};
    if (!Failed(o.code))
      o = RunJob(job, last ? static_cast<DSIO*>(out) : next.get(), source,
                 static_cast<int32_t>(length), start);
    // A failure to close the buffer counts only if the filter had none of its own, but a problem
    // the buffer names replaces the filter's note, as it says more about the cause.
    if (!last) {
      const int32_t ended = next->EndWriting();
      if (Failed(ended) && !Failed(o.code)) o.code = ended;
      if (Failed(o.code) && !next->Problem().empty()) o.note = next->Problem();
    }
    end.Note(o, order[k]);
    if (last) break;
    length = next->GetSize();
    // Only a failure with no bytes ends the chain early. An empty result of a filter that
    // succeeded is still passed on, with length 0.
    if (Failed(o.code) && length <= 0) break;
    // The buffer this stage has read from is released here, so source must be pointed at the new
    // one straight away.
    held = std::move(next);
    source = held.get();
    start = 0;
  }
  return end;
}

// Mistakes in the command line end in UsageError, later trouble in a result line and kExitFailure.
// The input is opened, measured and checked before the output is opened, so a refused input leaves
// the output alone.
int RunFilterCommand(Command direction, int argc, const char* const* argv) {
  const std::string command = direction == Command::kDecode ? "decode" : "encode";
  Arguments args;
  FilterChain chain;
  std::string why;
  if (!SplitArguments(argc, argv, 1, &args, &why)) return UsageError(command, why);
  if (args.operands.empty()) return UsageError(command, "missing FILTER");
  if (!ParseFilterChain(args.operands[0], direction, &chain, &why)) return UsageError(command, why);
  for (const Option& option : args.options)
    if (!ApplyChainOption(option, &chain, &why)) return UsageError(command, why);
  if (args.operands.size() > 3)
    return UsageError(command,
                      "unexpected argument '" + args.operands[3] + "' after INPUT and OUTPUT");
  const std::string input = args.operands.size() > 1 ? args.operands[1] : "-";
  const std::string output = args.operands.size() > 2 ? args.operands[2] : "-";
  const std::vector<size_t> order = RunOrder(chain);
  // Goes in running order, so that of several faulty filters the first to run is named. The label
  // is added only where there is more than one filter to tell apart.
  for (size_t stage : order) {
    if (CheckJob(JobOf(chain, stage), &why)) continue;
    return UsageError(command, chain.stages.size() > 1 ? chain.Label(stage) + ": " + why : why);
  }
  for (size_t stage : order) {
    if (JobSupported(JobOf(chain, stage), &why)) continue;
    PrintResultLine(command, why, pdfcodecs::kErrUnsupported);
    return kExitFailure;
  }

  InputFile in;
  int32_t r = in.Open(input, kMaxFilterInput, &why);
  if (Failed(r)) {
    PrintResultLine(command, why, r);
    return kExitFailure;
  }
  if (SameFile(in, output)) return UsageError(command, "INPUT and OUTPUT are the same file");
  int64_t length = 0;
  r = in.Measure(&length, &why);
  // Only the first stage can be checked this early; the input sizes of the others are known once
  // the stage before them has run.
  if (!Failed(r)) r = CheckInputSize(JobOf(chain, order[0]), &in, length, in.Start(), &why);
  if (Failed(r)) {
    PrintResultLine(command, why, r);
    return kExitFailure;
  }

  OutputFile out;
  r = out.Open(output, &why);
  if (Failed(r)) {
    PrintResultLine(command, why, r);
    return kExitFailure;
  }
  const ChainEnd end = RunChain(chain, &out, &in, length);
  if (Failed(end.failure.code)) {
    out.Abandon();
    const std::string& note = end.failure.note;
    // A failed write to the output reaches this point as a filter's failure, so the output's own
    // problem is printed in its place when there is one.
    if (!out.WriteProblem().empty())
      PrintResultLine(command, out.WriteProblem(), end.failure.code);
    else
      PrintResultLine(command,
                      chain.Label(end.failed) + " failed" + (note.empty() ? "" : ": " + note),
                      end.failure.code);
    return kExitFailure;
  }
  // A chain that ran without failure can still fail here, and a pending warning is then not
  // printed.
  r = out.Finish(&why);
  if (Failed(r)) {
    PrintResultLine(command, why, r);
    return kExitFailure;
  }
  // The output is complete at this point; a warning changes only the message and the exit status.
  if (end.warning.code == pdfcodecs::kOk) return kExitOk;
  const std::string& note = end.warning.note;
  PrintResultLine(command,
                  "warning: " + chain.Label(end.warned) + (note.empty() ? "" : ": " + note),
                  end.warning.code);
  return kExitWarning;
}

}  // namespace

int RunDecodeCommand(int argc, const char* const* argv) {
  return RunFilterCommand(Command::kDecode, argc, argv);
}

int RunEncodeCommand(int argc, const char* const* argv) {
  return RunFilterCommand(Command::kEncode, argc, argv);
}

}  // namespace pdfcodecs_tool
