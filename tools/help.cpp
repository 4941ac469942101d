/*
 * Prints the tool's help to a stream the caller picks. The lists of commands, filters and keys are
 * read from their tables at each call, so a new row appears by itself. The paragraphs on chains,
 * predictors, formats and single filters are fixed text and have to be edited by hand when the
 * behaviour they describe changes. Decode and encode go through one routine, which picks the
 * matching paragraphs and passes a direction bit down to choose the keys.
 */
#include "help.h"

#include <cinttypes>
#include <string>

#include "codec_runner.h"
#include "command_table.h"
#include "filter_table.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

// Width of the "Key=values" text in the key list; a longer one pushes its help onto a line of its
// own.
constexpr int kKeyColumn = 26;

// The line breaks are part of the text, since nothing wraps it when it is printed. Both chain
// texts are wrapped by hand to fit a terminal of 80 columns.
constexpr const char kDecodeChain[] =
    "A chain of filters is FILTER as a PDF /Filter array holds it: 'A85,Fl' (or\n"
    "'[/ASCII85Decode /FlateDecode]'); decoding runs them in that order, as a PDF\n"
    "reader does. Each --Key=value goes to the filter of the chain that takes the key\n"
    "(its /DecodeParms entry); where several do, --N.Key=value gives it to filter N\n"
    "(from 1, as written). --format applies to the last filter, which writes the\n"
    "picture.\n";
// Differs from the decode text in the running order and leaves out --format, which is a matter of
// decoding.
constexpr const char kEncodeChain[] =
    "A chain of filters is FILTER as a PDF /Filter array holds it: 'A85,Fl' (or\n"
    "'[/ASCII85Decode /FlateDecode]'); encoding runs them in the reverse order, so\n"
    "'encode A85,Fl' writes what 'decode A85,Fl' reads back. Each --Key=value goes\n"
    "to the filter of the chain that takes the key; where several do, --N.Key=value\n"
    "gives it to filter N (from 1, as written).\n";

void PrintFilters(std::FILE* to) {
  std::fprintf(to, "Filters (name or abbreviation, with or without a slash: /FlateDecode):\n");
  for (size_t i = 0; i < FilterCount(); ++i) {
    const FilterRow& f = FilterRows()[i];
    // A filter with one working direction counts as ready, so the note appears only when both
    // entries are null.
    const bool ready = f.decode || f.encode;
    // The widths 16 and 4 keep the summaries in one column; a longer name would push its own line
    // to the right. The empty string stands in for a null abbreviation, which must not reach %s.
    std::fprintf(to, "  %-16s %-4s %s%s\n", f.name, f.abbreviation ? f.abbreviation : "", f.summary,
                 ready ? "" : " (not supported yet)");
  }
}

// The keys a filter takes; one whose default is the filter's own shows it ("Columns=1728").
std::string KeyNames(const FilterRow& filter, uint8_t direction) {
  // Built without any options, so what differs from the key table below can only come from the
  // filter's own defaults.
  const Settings defaults = FilterSettings(filter);
  std::string names;
  for (int32_t k = 0; k < kKeyCount; ++k) {
    const KeyId key = static_cast<KeyId>(k);
    // Takes the direction into account, so decode help leaves Columns and Rows out of the
    // JBIG2Decode line while encode help shows them.
    if (!TakesIn(filter, key, direction)) continue;
    names += (names.empty() ? "" : " ") + std::string(KeyInfo(key).name);
    // Compares the filter's default with the general one. JPXDecode's quality, for example, is set
    // to 10 in its extras and is shown with "=10" if the key table holds another number.
    if (defaults.Get(key) != KeyInfo(key).defaultValue)
      names += "=" + std::to_string(defaults.Get(key));
  }
  return names.empty() ? "(none)" : names;
}

// Prints two lists: first each key with its allowed values and help, then the key names filter by
// filter. Both are limited to the direction asked for.
void PrintKeys(std::FILE* to, uint8_t direction) {
  std::fprintf(to, "Option keys (--Key=value):\n");
  for (int32_t k = 0; k < kKeyCount; ++k) {
    const KeyRow& key = KeyInfo(static_cast<KeyId>(k));
    if (!(key.directions & direction)) continue;
    const std::string keyText = std::string(key.name) + "=" + AllowedValues(static_cast<KeyId>(k));
    // Both forms start the help text after 31 characters. A short key takes 2 spaces, 2 dashes, 26
    // padded characters and a space; a long one is followed by a new line with 2 spaces, 28 more
    // from the empty padded string and a space. A text of exactly 26 characters still fits on one
    // line.
    if (keyText.size() > kKeyColumn)
      std::fprintf(to, "  --%s\n  %*s %s\n", keyText.c_str(), kKeyColumn + 2, "", key.help);
    else
      std::fprintf(to, "  --%-*s %s\n", kKeyColumn, keyText.c_str(), key.help);
  }
  std::fprintf(to, "Keys each filter takes:\n");
  for (size_t i = 0; i < FilterCount(); ++i) {
    const FilterRow& f = FilterRows()[i];
    std::fprintf(to, "  %-16s %s\n", f.name, KeyNames(f, direction).c_str());
  }
}

// The order matters to a reader: usage and input rules come first, then chains, filters and keys,
// and last the details that use those key names.
void PrintFilterCommandHelp(Command command, std::FILE* to) {
  const bool decode = command == Command::kDecode;
  std::fprintf(to, "usage: %s\n\n", decode ? kDecodeUsage : kEncodeUsage);
  // The limit is cast to int64_t because fprintf takes its type on trust, and PRId64 must match
  // what is passed.
  std::fprintf(to,
               "%s INPUT (standard input when absent or '-') with FILTER and writes the\n"
               "result to OUTPUT (standard output when absent or '-'). Standard input and\n"
               "pipes are held in a temporary file ($TMPDIR, else /tmp), at most\n"
               "%" PRId64 " bytes.\n\n",
               decode ? "Decodes" : "Encodes", static_cast<int64_t>(kMaxFilterInput));
  // Printed through %s, so a percent sign in a chain text would come out as it stands.
  std::fprintf(to, "%s", decode ? kDecodeChain : kEncodeChain);
  // Uses the same limit as the input paragraph above: what passes between two filters may be as
  // large as the first input.
  std::fprintf(to,
               "What one filter hands to the next is held in memory, or in a temporary file\n"
               "when large, at most %" PRId64
               " bytes. A filter that fails hands on what it\n"
               "wrote before the failure, as a pipe of single runs would.\n\n",
               static_cast<int64_t>(kMaxFilterInput));
  PrintFilters(to);
  std::fprintf(to, "\n");
  // Turns the command into the direction bit that the key and filter tables are marked with.
  PrintKeys(to, decode ? kDecode : kEncode);
  if (decode) {
    // This text is itself the format string, so a literal percent sign in it has to be doubled,
    // and the single PRId64 pairs with kMaxPictureBytes at the end. As an example of the row rule,
    // 3 colors of 8 bits and 100 columns make 300 bytes, and a PNG row is 301 with its filter-type
    // byte.
    std::fprintf(
        to,
        "\nWith --Predictor=2 (TIFF) or 10..15 (PNG) the decoded data is split into rows\n"
        "of ceil(Colors x BitsPerComponent x Columns / 8) bytes, each PNG row after its\n"
        "filter-type byte, and each row is reconstructed: TIFF rows by adding to each\n"
        "component the same component of the pixel to its left (16-bit samples\n"
        "most significant byte first). A short last row is written as far as it goes\n"
        "(raw) or padded with zeros (pnm, png), with a warning (exit 3); so is a row\n"
        "with an unknown PNG filter type, left as it is.\n"
        "\nFormats (--format):\n"
        "  raw  exactly the bytes the filter writes (the default)\n"
        "  pnm  a picture of Columns x rows: PBM (BitsPerComponent 1, Colors 1),\n"
        "       PGM (Colors 1), PPM (Colors 3), PAM CMYK (Colors 4); 8 or 16 bits\n"
        "  png  a PNG picture: gray 1/8/16 bits or RGB 8/16 bits\n"
        "  pnm and png need a row predictor and hold the picture in memory (at most %" PRId64
        "\n"
        "  bytes); they are written only when decoding ends without a failure.\n"
        "  CCITTFaxDecode needs no predictor: its rows of Columns pixels are the\n"
        "  picture (PBM or 1-bit PNG), black shown black whatever BlackIs1 says.\n"
        "\nDCTDecode decodes with the library's libjpeg-based codec: raw is the\n"
        "decoded stream a PDF reader gets, rows of grey, R G B, or CMYK as stored\n"
        "(Adobe files hold CMYK inverted). --ColorTransform=1 converts YCbCr (3\n"
        "components) and YCCK (4) data, 0 leaves the samples as they are; without\n"
        "it the Adobe marker's transform decides, and without that marker 3\n"
        "components are converted and 4 are not. 12-bit streams decode only where\n"
        "'pdfcodecs --version' says so. Data that ends before its end-of-image marker\n"
        "or that libjpeg finds damaged gives its rows (libjpeg fills what is missing)\n"
        "with a warning (exit 3).\n"
        "--decoder=jfif decodes with the library's own JPEG decoder instead (baseline,\n"
        "extended and progressive Huffman-coded frames of 8-bit samples): raw is the\n"
        "component samples in frame order, without colour conversion; data that ends\n"
        "early gives the rows its scans decoded, with a warning (exit 3).\n"
        "pnm and png need no predictor and show RGB or grey: YCbCr converted, CMYK\n"
        "and YCCK as RGB (--decoder=jfif: chroma replicated, not interpolated).\n"
        "\nJPXDecode decodes JP2 files and JPEG 2000 code streams: raw is rows of\n"
        "grey, R G B, or 1-bit grey packed eight pixels a byte; samples of other\n"
        "precisions are scaled to 8 bits, images of 2 or 4 and more components\n"
        "come as stored, one byte a sample. pnm and png show grey, RGB and 1-bit\n"
        "images.\n",
        static_cast<int64_t>(kMaxPictureBytes));
  } else {
    // Also a format string, though it has no arguments; that is why the quality is described with
    // the word "percent" and not the sign. By its row rule, 1 color of 1 bit and 1728 columns make
    // rows of 216 bytes. The default qualities named here are typed in, not read from the tables:
    // a change to kJpxQuality has to be repeated in this text.
    std::fprintf(to,
                 "\nWith --Predictor=2 or 10..15 the input is taken as rows of\n"
                 "ceil(Colors x BitsPerComponent x Columns / 8) bytes (it must hold whole rows)\n"
                 "and each row is predicted before encoding: 2 TIFF (each component less the\n"
                 "same component of the pixel to its left), or PNG filters 10 None, 11 Sub,\n"
                 "12 Up, 13 Average, 14 Paeth, 15 the best of them for each row.\n"
                 "\nCCITTFaxDecode encodes rows of Columns pixels, each padded to a byte, 1 white\n"
                 "(1 black with BlackIs1); Rows of them, or with Rows=0 as many as the input\n"
                 "holds (it must then hold whole rows). A PBM file (P4) is recognised by its\n"
                 "header, which gives the geometry: Columns and Rows are not needed.\n"
                 "\nDCTDecode and JPXDecode encode a PGM (P5) or PPM (P6) file of 8-bit samples,\n"
                 "recognised by its header, or raw rows of --width pixels of --components\n"
                 "bytes (1 grey, 3 R G B), --height of them. DCTDecode writes a baseline JPEG\n"
                 "at libjpeg's --quality (default 75); JPXDecode a JPEG 2000 code stream, or\n"
                 "with --jp2 a JP2 file, of at most --quality percent of the raw size\n"
                 "(default 10; 100 is lossless). Neither encoder takes 4 components.\n");
  }
  // Comes last for both commands; the flag tells it which of the two is being described.
  PrintExitStatus(to, decode);
}

}  // namespace

// Leaves out filters and keys and points to the help of the commands, which keeps it short however
// many filters the table holds.
void PrintToolHelp(std::FILE* to) {
  std::fprintf(to, "pdfcodecs: the stream filters of PDF, decode and encode.\n\nusage:");
  // "usage:" ends without a line break, so the first command follows after one space. The others
  // are indented by 7, the length of "usage:" and that space, which lines all of them up.
  for (size_t i = 0; i < ToolCommandCount(); ++i)
    std::fprintf(to, "%s%s\n", i ? "       " : " ", ToolCommands()[i].usage);
  std::fprintf(to, "       pdfcodecs --help | --version\n\nCommands:\n");
  // Pads names to 9 characters; a longer command name would shift its summary.
  for (size_t i = 0; i < ToolCommandCount(); ++i)
    std::fprintf(to, "  %-9s %s\n", ToolCommands()[i].name, ToolCommands()[i].summary);
  // The statuses are a summary for all commands; the help of decode and encode prints its own
  // through PrintExitStatus.
  std::fprintf(to,
               "\n'pdfcodecs COMMAND --help' tells a command's options and exit statuses: the\n"
               "filters, their option keys and picture formats under 'pdfcodecs decode --help'\n"
               "and 'pdfcodecs encode --help'. README.md shows how to decode a stream of a PDF\n"
               "file.\n\n"
               "Exit status: 0 done; 3 done with a warning (output written, data damaged);\n"
               "1 failure; 2 usage error; 'password check' answers as grep does (see its help).\n");
}

void PrintDecodeHelp(std::FILE* to) {
  PrintFilterCommandHelp(Command::kDecode, to);
}

void PrintEncodeHelp(std::FILE* to) {
  PrintFilterCommandHelp(Command::kEncode, to);
}

}  // namespace pdfcodecs_tool
