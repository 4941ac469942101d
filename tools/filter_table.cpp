/*
 * Holds the table that ties each PDF filter name to its decode and encode functions, its option
 * keys and its extras, and looks rows up by name. The entries share one signature so that callers
 * can run a filter without knowing which it is; small adapters here fit library functions to it.
 * FilterExtras carries what a few filters need beyond that: defaults of their own, input checks,
 * and decoders that report repairs or a picture's shape. The table is constant, so the row
 * pointers handed out stay valid for the whole run.
 */
#include "filter_table.h"

#include <strings.h>

#include <cstring>

#include "ccitt_entries.h"
#include "dct_entries.h"
#include "jbig2_entries.h"
#include "jpx_entries.h"
#include "lzw_entries.h"
#include "pdfcodecs/filters.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;

// Shared by the LZW and Flate rows, so a key added here is accepted by both.
constexpr KeySet kPredictorKeys =
    KeyBit(kKeyPredictor) | KeyBit(kKeyColors) | KeyBit(kKeyBitsPerComponent) | KeyBit(kKeyColumns);
constexpr KeySet kImageKeys = KeyBit(kKeyFormat);
constexpr KeySet kFaxKeys = KeyBit(kKeyK) | KeyBit(kKeyEndOfLine) | KeyBit(kKeyEncodedByteAlign) |
                            KeyBit(kKeyColumns) | KeyBit(kKeyRows) | KeyBit(kKeyEndOfBlock) |
                            KeyBit(kKeyBlackIs1) | KeyBit(kKeyDamagedRowsBeforeError);

// A filter function that takes no settings.
template <int32_t (*Filter)(DSIO*, DSIO*, int32_t, int64_t)>
int32_t Plain(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings&) {
  // The library function is a template argument, which makes each use a separate function whose
  // address fits FilterEntry. The settings are dropped: Flate's predictor keys, for one, do not
  // reach InflateBuff from here.
  return Filter(out, in, length, start);
}

// Needs its own adapter because DeflateBuff takes the compression level between the streams and
// the length.
int32_t FlateEncode(DSIO* out, DSIO* in, int32_t length, int64_t start, const Settings& s) {
  return pdfcodecs::DeflateBuff(out, in, s.Get(kKeyLevel), length, start);
}

// The run-length and Flate encoders refuse an empty input; say so before they run.
int32_t RefuseEmptyEncode(Command direction, const Settings&, DSIO*, int64_t length, int64_t,
                          std::string* why) {
  // Empty input is refused for encoding only; when decoding, it goes on to the filter.
  if (direction != Command::kEncode || length > 0) return 0;
  *why = "the input is empty: this encoder takes at least one byte";
  return pdfcodecs::kErrArgument;
}

// The extras are filled by position: defaults, their count, picture, input check, noting decode,
// shaping decode, support check. Members left out at the end become null.
constexpr FilterExtras kNonEmptyExtras = {nullptr, 0, nullptr, RefuseEmptyEncode};
// The count in the extras below is written by hand and has to match the length of this array.
constexpr KeyDefault kFaxDefaults[] = {{kKeyColumns, kFaxColumns}};
constexpr FilterExtras kFaxExtras = {kFaxDefaults, 1, CcittPicture, CcittCheckInput,
                                     CcittDecodeNoting};
// The null after the input check stands for the noting decode; without it the shaping decode would
// land in the wrong member.
constexpr FilterExtras kJbig2Extras = {nullptr,         0,       nullptr,
                                       Jbig2CheckInput, nullptr, Jbig2DecodeShaping};

// A tenth of the raw size: a photo keeps its look.
constexpr int32_t kJpxQuality = 10;
constexpr KeySet kPixelEncodeKeys =
    KeyBit(kKeyQuality) | KeyBit(kKeyWidth) | KeyBit(kKeyHeight) | KeyBit(kKeyComponents);
constexpr FilterExtras kDctExtras = {
    nullptr, 0, nullptr, DctCheckInput, DctDecodeNoting, DctDecodeShaping, DctSupported};
// DCTDecode shares the quality key but has no entry like this, so it keeps the key table's
// default.
constexpr KeyDefault kJpxDefaults[] = {{kKeyQuality, kJpxQuality}};
constexpr FilterExtras kJpxExtras = {kJpxDefaults,    1, nullptr, JpxCheckInput, JpxDecodeNoting,
                                     JpxDecodeShaping};

// The help lists filters in this order. JBIG2Decode and JPXDecode have a null abbreviation, which
// the lookups test before comparing. JBIG2Decode's last member bars Columns and Rows from
// decoding, where TakesIn then answers false although both are among its keys.
constexpr FilterRow kFilters[] = {
    {"ASCIIHexDecode", "AHx", 0, Plain<pdfcodecs::ASCIIHEXDecode>,
     Plain<pdfcodecs::asciihex_encode>, true, "hexadecimal text"},
    {"ASCII85Decode", "A85", 0, Plain<pdfcodecs::ASCII85Decode>, Plain<pdfcodecs::ascii85_encode>,
     true, "base-85 text"},
    {"RunLengthDecode", "RL", 0, Plain<pdfcodecs::rle_decode>, Plain<pdfcodecs::rle_encode>, true,
     "run-length bytes", &kNonEmptyExtras},
    {"LZWDecode", "LZW", kPredictorKeys | kImageKeys | KeyBit(kKeyEarlyChange), LzwDecodeEntry,
     LzwEncodeEntry, true, "LZW, PDF's variable-length codes"},
    {"FlateDecode", "Fl", kPredictorKeys | kImageKeys | KeyBit(kKeyLevel),
     Plain<pdfcodecs::InflateBuff>, FlateEncode, true, "zlib/deflate", &kNonEmptyExtras},
    {"CCITTFaxDecode", "CCF", kFaxKeys | kImageKeys, CcittDecodeEntry, CcittEncodeEntry, true,
     "CCITT Group 3 and 4 fax", &kFaxExtras},
    {"JBIG2Decode", nullptr,
     KeyBit(kKeyJBIG2Globals) | kImageKeys | KeyBit(kKeyColumns) | KeyBit(kKeyRows) |
         KeyBit(kKeyMode) | KeyBit(kKeyFile),
     Jbig2DecodeEntry, Jbig2EncodeEntry, true, "JBIG2 bilevel images (embedded streams)",
     &kJbig2Extras, KeyBit(kKeyColumns) | KeyBit(kKeyRows)},
    {"DCTDecode", "DCT",
     kImageKeys | KeyBit(kKeyDecoder) | KeyBit(kKeyColorTransform) | kPixelEncodeKeys,
     DctDecodeEntry, DctEncodeEntry, true, "JPEG (libjpeg; decode --decoder=jfif: our own)",
     &kDctExtras},
    {"JPXDecode", nullptr, kImageKeys | kPixelEncodeKeys | KeyBit(kKeyJp2), JpxDecodeEntry,
     JpxEncodeEntry, true, "JPEG 2000 (JP2 files and code streams)", &kJpxExtras},
};

// A PDF dictionary writes a filter name with its slash (/FlateDecode).
const char* WithoutSlash(const char* name) {
  // Drops one slash at most: "//Fl" becomes "/Fl" and matches nothing.
  return name[0] == '/' ? name + 1 : name;
}

}  // namespace

// A filter without extras, such as LZWDecode, gets the Settings as constructed.
Settings FilterSettings(const FilterRow& filter) {
  Settings s;
  if (filter.extras)
    for (size_t i = 0; i < filter.extras->defaultCount; ++i)
      s.SetDefault(filter.extras->defaults[i].key, filter.extras->defaults[i].value);
  return s;
}

const FilterRow* FilterRows() {
  return kFilters;
}

size_t FilterCount() {
  return sizeof kFilters / sizeof kFilters[0];
}

const FilterRow* FindFilter(const char* name) {
  name = WithoutSlash(name);
  for (const FilterRow& row : kFilters) {
    if (std::strcmp(row.name, name) == 0) return &row;
    if (row.abbreviation && std::strcmp(row.abbreviation, name) == 0) return &row;
  }
  return nullptr;
}

// Meant for hints after FindFilter has failed: "flatedecode" finds FlateDecode here, yet
// ParseFilterChain still refuses it.
const FilterRow* FindFilterIgnoringCase(const char* name) {
  name = WithoutSlash(name);
  for (const FilterRow& row : kFilters) {
    if (strcasecmp(row.name, name) == 0) return &row;
    if (row.abbreviation && strcasecmp(row.abbreviation, name) == 0) return &row;
  }
  return nullptr;
}

}  // namespace pdfcodecs_tool
