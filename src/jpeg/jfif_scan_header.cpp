// SOS: Ls, Ns, the component pairs, Ss, Se, Ah/Al.
#include "jpeg/jfif_scan_header.h"

#include "jpeg/jfif_fields.h"
#include "jpeg/jfif_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Reads a scan header as a chain of cases that fall through, one per field, with the position kept
// in the input's parseState. Each case stores its field before moving the state on, so fields
// already taken survive a wait for input.
enum Field : int32_t { kLs = 0, kNs, kComponents, kSs, kSe, kAhAl };
}  // namespace

int32_t DJFIFScanHeader::Parse(DJFIFInput& in) {
  const uint8_t* p = nullptr;
  switch (in.parseState) {
    case kLs:
      if (!(p = in.Take(2))) return kNeedInput;
      length = JfifBe16(p);
      in.parseState = kNs;
      [[fallthrough]];
    case kNs:
      if (!(p = in.Take(1))) return kNeedInput;
      Ns = p[0];
      in.parseState = kComponents;
      [[fallthrough]];
    case kComponents:
      // All pairs are taken at once, six bytes for Ns = 3, so a wait never leaves half a list. Ns
      // is a byte, so it cannot exceed the 255 entries of components.
      if (!(p = in.Take(2u * Ns))) return kNeedInput;
      for (uint32_t j = 0; j < Ns; ++j) components[j] = {p[2 * j], p[2 * j + 1]};
      in.parseState = kSs;
      [[fallthrough]];
    case kSs:
      if (!(p = in.Take(1))) return kNeedInput;
      Ss = p[0];
      in.parseState = kSe;
      [[fallthrough]];
    case kSe:
      if (!(p = in.Take(1))) return kNeedInput;
      Se = p[0];
      in.parseState = kAhAl;
      [[fallthrough]];
    case kAhAl:
      if (!(p = in.Take(1))) return kNeedInput;
      AhAl = p[0];
      return kDone;
    default:
      return kErrArgument;
  }
}

}  // namespace pdfcodecs
