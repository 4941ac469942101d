/*
 * Reads an input whole into memory, finds out what kind of stream it is and prints a description.
 * JPEG, JPEG 2000 and JBIG data go to printers of their own; JBIG2 data is pumped through a
 * decoder, with a second decoder holding the global segments if a globals file was given. The
 * segment summaries are gathered into a Listing, a step that also yields the page numbers, and the
 * pages are then asked for one by one. Damage noticed while listing segments or pages does not
 * stop the output: it turns the exit status into a warning at the end.
 */
#include "info_command.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec_runner.h"
#include "command_files.h"
#include "command_line.h"
#include "jbig_info.h"
#include "jpeg_info.h"
#include "jpx_info.h"
#include "pdfcodecs/jbig2.h"
#include "pdfcodecs/results.h"
#include "result_text.h"

namespace pdfcodecs_tool {

const char kInfoUsage[] = "pdfcodecs info [--embedded] [--JBIG2Globals=FILE] FILE";

namespace {

using pdfcodecs::DJbig2Codec;
using pdfcodecs::DJbig2SegmentSummary;
using pdfcodecs::Failed;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
// A segment may carry this in place of a length; ListSegments then prints the bytes received and
// does not treat the segment as cut short, as there is nothing to compare them with.
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

// Pairs a segment type number with its printed name; the numbers have gaps, so the table is
// searched, not indexed.
struct SegmentName {
  uint8_t type;
  const char* name;
};

constexpr SegmentName kSegmentNames[] = {
    {0, "symbol dictionary"},
    {4, "intermediate text region"},
    {6, "immediate text region"},
    {7, "immediate lossless text region"},
    {16, "pattern dictionary"},
    {20, "intermediate halftone region"},
    {22, "immediate halftone region"},
    {23, "immediate lossless halftone region"},
    {36, "intermediate generic region"},
    {38, "immediate generic region"},
    {39, "immediate lossless generic region"},
    {40, "intermediate generic refinement region"},
    {42, "immediate generic refinement region"},
    {43, "immediate lossless generic refinement region"},
    {48, "page information"},
    {49, "end of page"},
    {50, "end of stripe"},
    {51, "end of file"},
    {52, "profiles"},
    {53, "tables"},
    {62, "extension"},
};

// Falls back to the number when the table has no entry, so type 5 prints as "unknown type 5" and
// the segment is still listed.
std::string TypeName(uint8_t type) {
  for (const SegmentName& n : kSegmentNames)
    if (n.type == type) return n.name;
  return "unknown type " + std::to_string(type);
}

struct InfoArgs {
  std::string input;
  std::string globals;  // empty: none
  bool embedded = false;
};

constexpr OptionRule kInfoOptions[] = {{"embedded", false}, {"JBIG2Globals", true}};

// Returns kExitOk or what UsageError gives, which the caller passes on as the exit status. *args
// is written only after the checks have passed.
int ParseArgs(int argc, const char* const* argv, InfoArgs* args) {
  Arguments parsed;
  OptionValues o;
  std::string error;
  if (!SplitArguments(argc, argv, 1, &parsed, &error) ||
      !ReadOptions(parsed, kInfoOptions, sizeof kInfoOptions / sizeof *kInfoOptions, &o, &error))
    return UsageError("info", error);
  if (parsed.operands.size() != 1)
    return UsageError("info", parsed.operands.empty()
                                  ? "FILE is missing"
                                  : "unexpected argument '" + parsed.operands[1] + "' after FILE");
  args->input = parsed.operands[0];
  // Naming a globals file implies an embedded stream, so it also switches off the tests for a file
  // header and for the other formats.
  args->embedded = o.count("embedded") || o.count("JBIG2Globals");
  if (o.count("JBIG2Globals")) args->globals = o["JBIG2Globals"];
  return kExitOk;
}

// The whole of a file; a result code with *what.
int32_t ReadWhole(const std::string& path, Bytes* data, std::string* what) {
  InputFile in;
  int64_t length = 0;
  // Open and Measure leave their own explanation in *what; only a failed seek or read is worded
  // here.
  int32_t r = in.Open(path, kMaxFilterInput, what);
  if (!Failed(r)) r = in.Measure(&length, what);
  if (Failed(r)) return r;
  data->resize(static_cast<size_t>(length));
  // Goes back to the start of the input, whatever position Measure left.
  const int64_t seek = in.Seek(pdfcodecs::kSeekSet, in.Start());
  // An empty file is not read: `got` takes the seek's result, so success leaves *data empty. A
  // failed seek skips the read too and carries its negative value on to the message and the result
  // code.
  const int64_t got = seek < 0 || length == 0 ? seek : in.Read(data->data(), int32_t(length));
  if (got < 0) *what = "cannot read " + in.Name();
  return pdfcodecs::CodeOf(got);
}

// The size is tested first so that memcmp does not read past the end of a short file. Eight bytes
// suffice here; Organisation checks for the fields behind them.
bool HasFileHeader(const Bytes& data) {
  return data.size() >= 8 && std::memcmp(data.data(), kFileId, 8) == 0;
}

// What the file header says, or that there is none.
std::string Organisation(const Bytes& data, bool embedded) {
  if (embedded) return "embedded JBIG2 stream";
  // Each field is tested for presence before it is read: byte 8 holds the flags, bytes 9 to 12 the
  // page count.
  if (data.size() < 9) return "JBIG2 file, header cut short";
  const uint8_t flags = data[8];
  std::string text =
      flags & 1 ? "JBIG2 file, sequential organisation" : "JBIG2 file, random-access organisation";
  // With this bit set the header has no page count, so the 13-byte test must come later: a
  // complete 9-byte header would otherwise be called cut short.
  if (flags & 2) return text + ", number of pages not given";
  if (data.size() < 13) return text + ", header cut short";
  // Most significant byte first: 00 00 01 02 gives 256 + 2 = 258 pages. The bytes are widened
  // before the shift, since a plain uint8_t would become a signed int, too small for a high top
  // byte shifted by 24.
  const uint32_t pages =
      uint32_t{data[9]} << 24 | uint32_t{data[10]} << 16 | uint32_t{data[11]} << 8 | data[12];
  return text + ", " + std::to_string(pages) + (pages == 1 ? " page" : " pages") + " announced";
}

// Gathers the output of one or more ListSegments calls, so that the globals and the stream's own
// segments share one list, one count and one damage flag. The count is kept apart because a
// segment may add two lines.
struct Listing {
  std::vector<std::string> lines;  // a line per segment, and one for its fields
  size_t segments = 0;
  bool damaged = false;  // a segment cut short, or a page that cannot be prepared
};

std::string Referred(const DJbig2SegmentSummary& s) {
  if (s.referredCount == 0) return "none";
  std::string text;
  for (uint32_t i = 0; i < s.referredCount; ++i)
    text += (i ? " " : "") + std::to_string(s.referred[i]);
  return text;
}

// Indexed by the combination operator, which FieldsText first checks against 0 to 4; a longer
// table needs a wider check.
constexpr const char* kOperatorNames[] = {"OR", "AND", "XOR", "XNOR", "REPLACE"};
// Indexed by the low two bits of the reference corner, so it must keep four entries; 1 gives "top
// left".
constexpr const char* kCornerNames[] = {"bottom left", "top left", "bottom right", "top right"};

std::string Plural(uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The data header's fields, or nothing for a segment without them.
std::string FieldsText(const pdfcodecs::DJbig2SegmentFields& f) {
  std::string text;
  if (f.region) {
    const int32_t op = f.combinationOperator;
    text = "region " + std::to_string(f.regionWidth) + " x " + std::to_string(f.regionHeight) +
           " at (" + std::to_string(f.regionX) + ", " + std::to_string(f.regionY) + "), " +
           (op >= 0 && op <= 4 ? kOperatorNames[op] : "operator " + std::to_string(op));
  }
  // A plain region ends here. A segment with neither a region nor coding fields gives an empty
  // string, for which ListSegments adds no line.
  if (!f.symbolDictionary && !f.textRegion) return text;
  // A text region with 5 instances, strips of 1 row and corner 1 may read "region 64 x 32 at (0,
  // 8), OR; arithmetic, 5 instances, strips of 1 row, corner top left".
  if (!text.empty()) text += "; ";
  text += f.huffman ? "Huffman" : "arithmetic";
  if (f.symbolDictionary) {
    if (f.refinement) text += ", refinement/aggregation";
    return text + ", " + Plural(f.newSymbols, "new symbol", "new symbols") + ", " +
           std::to_string(f.exportedSymbols) + " exported";
  }
  if (f.refinement) text += ", refined instances";
  text += ", " + Plural(f.instances, "instance", "instances") + ", strips of " +
          Plural(f.strips, "row", "rows") + ", corner " + kCornerNames[f.referenceCorner & 3];
  return f.transposed ? text + ", transposed" : text;
}

// Appends to *listing and, unless `pages` is null, collects the page numbers that page information
// segments carry. `where` goes behind the segment number and tells the globals from the stream's
// own segments.
void ListSegments(DJbig2Codec& codec, const char* where, Listing* listing,
                  std::vector<uint32_t>* pages) {
  for (uint32_t i = 0; i < codec.GetSegmentsCount(); ++i) {
    DJbig2SegmentSummary s;
    // A segment without a summary is left out of the count as well as the list.
    if (codec.GetSegmentSummary(i, s) != 0) continue;
    std::string data;
    if (s.dataLength == kUnknownLength) {
      data = "data length unknown, " + std::to_string(s.received) + " bytes";
    } else {
      data = std::to_string(s.dataLength) + " data bytes";
      // With 100 bytes announced and 60 received the line says "100 data bytes (only 60 present)",
      // and the flag later leads to the warning exit status.
      if (s.received < s.dataLength) {
        data += " (only " + std::to_string(s.received) + " present)";
        listing->damaged = true;
      }
    }
    ++listing->segments;
    listing->lines.push_back("  segment " + std::to_string(s.number) + where + ": " +
                             TypeName(s.type) + ", page " + std::to_string(s.page) +
                             ", refers to " + Referred(s) + ", " + data);
    pdfcodecs::DJbig2SegmentFields fields;
    // A nonzero answer is not taken as damage; it only means that no second line is printed.
    if (codec.GetSegmentFields(i, fields) == 0) {
      const std::string text = FieldsText(fields);
      if (!text.empty()) listing->lines.push_back("    " + text);
    }
    // Type 48 is page information. Page 0 is passed over because PageLine asks the decoder for
    // number - 1, which would wrap to 4294967295. A page already collected is not added again, and
    // the order of first appearance is kept.
    if (s.type == 48 && s.page != 0 && pages) {
      bool seen = false;
      for (uint32_t p : *pages) seen |= p == s.page;
      if (!seen) pages->push_back(s.page);
    }
  }
}

// The decoder counts pages from 0, so `number` must be at least 1. *damaged is set on failure and
// otherwise left alone, which lets one flag collect the outcome of several pages.
std::string PageLine(DJbig2Codec& codec, uint32_t number, bool* damaged) {
  uint32_t w = 0, h = 0, xr = 0, yr = 0;
  pdfcodecs::DJbig2PageStriping striping;
  const std::string head = "  page " + std::to_string(number) + ": ";
  if (codec.GetPageInfo(number - 1, w, h, xr, yr) != 0 ||
      codec.GetPageStriping(number - 1, striping) != 0) {
    *damaged = true;
    return head + "cannot be prepared (no width, no height or no end of stripe)";
  }
  std::string text = head + std::to_string(w) + " x " + std::to_string(h) + " pixels, ";
  // One nonzero resolution is enough to print both; "not given" needs both to be zero.
  text += xr || yr ? std::to_string(xr) + " x " + std::to_string(yr) + " pixels per metre"
                   : "resolution not given";
  if (!striping.striped) return text + ", not striped";
  return text + ", striped, stripes of at most " + std::to_string(striping.maxStripeSize) + " rows";
}

}  // namespace

int RunInfoCommand(int argc, const char* const* argv) {
  InfoArgs args;
  const int status = ParseArgs(argc, argv, &args);
  if (status != kExitOk) return status;

  Bytes data, globals;
  std::string what;
  int32_t r = ReadWhole(args.input, &data, &what);
  // The globals are read only after the input has been read without failure. The option's name in
  // front of the message tells which of the two files it concerns.
  if (!Failed(r) && !args.globals.empty()) {
    r = ReadWhole(args.globals, &globals, &what);
    if (Failed(r)) what = "--JBIG2Globals: " + what;
  }
  if (Failed(r)) {
    PrintResultLine("info", what, r);
    return kExitFailure;
  }
  // --embedded skips these tests, as an embedded stream has no file header to go by. JBIG is tried
  // only if the JBIG2 file header is absent, and data that matches nothing is refused below.
  if (!args.embedded && LooksLikeJpeg(data)) return PrintJpegInfo(args.input, data);
  if (!args.embedded && LooksLikeJpx(data)) return PrintJpxInfo(args.input, data);
  if (!args.embedded && !HasFileHeader(data) && LooksLikeJbig(data))
    return PrintJbigInfo(args.input, data);
  if (!args.embedded && !HasFileHeader(data)) {
    PrintResultLine("info",
                    "'" + args.input +
                        "' is neither a JBIG2 file nor a JPEG, JPEG 2000 or JBIG stream; give "
                        "--embedded for an embedded JBIG2 stream",
                    pdfcodecs::kErrFormat);
    return kExitFailure;
  }

  // `global` is declared first and so destroyed last: `codec` is given its address.
  DJbig2Codec global, codec;
  const uint32_t embedded = DJbig2Codec::kEmbeddedStream;
  bool refused = false;
  // With an empty globals file nothing is pumped and `codec` gets a null pointer, just as when no
  // file is named.
  if (!globals.empty()) {
    refused |= global.InitDecoder(embedded, nullptr, nullptr, nullptr, nullptr) < 0 ||
               global.PumpData(globals.data(), static_cast<uint32_t>(globals.size())) < 0;
  }
  // The || skips PumpData after a failed InitDecoder. The outcomes of both decoders are combined,
  // and one message serves for either.
  refused |= codec.InitDecoder(args.embedded ? embedded : 0, globals.empty() ? nullptr : &global,
                               nullptr, nullptr, nullptr) < 0 ||
             codec.PumpData(data.data(), static_cast<uint32_t>(data.size())) < 0;
  if (refused) {
    PrintResultLine("info", "the JBIG2 decoder refused '" + args.input + "'",
                    pdfcodecs::kErrDamaged);
    return kExitFailure;
  }

  // Segments first: preparing a page lets its page information's data go.
  Listing segments;
  std::vector<uint32_t> pages;
  if (!globals.empty()) ListSegments(global, " (globals)", &segments, nullptr);
  ListSegments(codec, "", &segments, &pages);
  // A copy, because PageLine may set it too; the warning is decided only after the pages have been
  // printed.
  bool damaged = segments.damaged;
  std::printf("%s: %s%s\n", args.input.c_str(), Organisation(data, args.embedded).c_str(),
              args.globals.empty() ? "" : (", globals from " + args.globals).c_str());
  // Counts the distinct pages found in page information segments, so it can differ from the number
  // the file header announces.
  std::printf("pages: %zu\n", pages.size());
  for (uint32_t number : pages) std::printf("%s\n", PageLine(codec, number, &damaged).c_str());
  std::printf("segments: %zu\n", segments.segments);
  for (const std::string& line : segments.lines) std::printf("%s\n", line.c_str());
  if (!damaged) return kExitOk;
  PrintResultLine("info", "warning: the stream is cut short or a page cannot be prepared",
                  pdfcodecs::kWarnDamaged);
  return kExitWarning;
}

// The text is a format string: its one %s takes kInfoUsage, and a literal percent sign would have
// to be doubled.
void PrintInfoHelp(std::FILE* to) {
  std::fprintf(to,
               "usage: %s\n"
               "\n"
               "Lists what a JBIG2 file or embedded JBIG2 stream holds: its pages (number,\n"
               "size, resolution, striping) and its segments (number, type, page, the\n"
               "segments it refers to, data length; for regions their size, place and\n"
               "operator; for symbol dictionaries and text regions their coding and symbol\n"
               "or instance counts).\n"
               "A file starting with the JBIG2 file header is read as a file; one starting\n"
               "with a JPEG SOI marker (FF D8) as a JPEG stream (a PDF DCTDecode stream),\n"
               "whose headers tell: frame type (baseline, extended, progressive, lossless;\n"
               "Huffman or arithmetic coding), precision, size, the sampling of each\n"
               "component, colour space, resolution (dpi as the JFIF header gives it), the\n"
               "Adobe marker's transform, whether 'decode DCTDecode --decoder=jfif'\n"
               "decodes it, and what the libjpeg-based DCT_GetStreamInfo reads of it. One\n"
               "starting with a JP2 signature box or a code stream's SOC and SIZ markers\n"
               "as JPEG 2000: the JP2 file's boxes, the code stream's size, tiles and\n"
               "components (precision, sign, sampling), the colour space of the colr box,\n"
               "and what J2K_GetStreamInfo reads. One starting with a well-formed JBIG\n"
               "(T.82) bi-level image header shows its fields: size, planes, layers,\n"
               "stripe height, adaptive template, order and options, and whether\n"
               "'pdfcodecs jbig' decodes it.\n"
               "Anything else needs --embedded (the segments of a PDF JBIG2Decode stream).\n"
               "  --embedded            FILE is an embedded stream, without file header\n"
               "  --JBIG2Globals=FILE   the global segments of an embedded stream (implies\n"
               "                        --embedded); listed as (globals)\n",
               kInfoUsage);
  PrintExitStatus(to, true);
}

}  // namespace pdfcodecs_tool
