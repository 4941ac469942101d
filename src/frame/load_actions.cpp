// What happens when the library is loaded and unloaded: four actions in order, undone in
// reverse order.
#include "frame/process_tables.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/kestrune.h"

namespace pdfcodecs {
namespace {

constexpr uint32_t kJ2KFormatCapacity = 2;
constexpr J2KFormat kKnownFormats[kJ2KFormatCapacity] = {
    {0, "jp2", "JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)"},
    {1, "jpc", "JPEG-2000 Code Stream Syntax (ISO/IEC 15444-1)"},
};

J2KFormat g_formats[kJ2KFormatCapacity];
// Entries filled so far; J2KFormatAt checks against it, so with 2 filled, index 2 gives null, as
// does every index after unload.
uint32_t g_formatCount = 0;

// Appends without a bound check: a second call before EmptyJ2KFormats would write past the two
// entries.
void FillJ2KFormats() {
  for (const J2KFormat& f : kKnownFormats) g_formats[g_formatCount++] = f;
}

void EmptyJ2KFormats() {
  for (uint32_t i = 0; i < g_formatCount; ++i) g_formats[i] = J2KFormat{};
  g_formatCount = 0;
}

__attribute__((constructor)) void OnLoad() {
  FillJ2KFormats();
  RegisterFacilityErrorInfo(kFacilityCodecs, nullptr, 0, "Codecs");
  RegisterJfifDcTableRelease();
  // This stores null without freeing, so it belongs here, before any table is made; run later it
  // would leak the tables.
  ClearJfifQuantTables();
}

__attribute__((destructor)) void OnUnload() {
  // The quantisation tables go first because they were set up last.
  ReleaseJfifQuantTables();
  ReleaseJfifDcTable();
  UnRegisterFacilityErrorInfo(kFacilityCodecs);
  EmptyJ2KFormats();
}

}  // namespace

uint32_t J2KFormatCount() {
  return g_formatCount;
}

const J2KFormat* J2KFormatAt(uint32_t index) {
  return index < g_formatCount ? &g_formats[index] : nullptr;
}

const char* PdfcodecsVersion() {
  return PDFC_VERSION;
}

}  // namespace pdfcodecs
