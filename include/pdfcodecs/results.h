// Result codes: negative is failure, 0x42 class a warning with output delivered,
// 0x02 class a status. Stream operations return 64-bit values whose negative form
// carries a result code in the upper 32 bits.
#ifndef PDFCODECS_RESULTS_H
#define PDFCODECS_RESULTS_H

#include <cstdint>

namespace pdfcodecs {

#define PDFC_RESULT(name, value, meaning) \
  constexpr int32_t name = static_cast<int32_t>(static_cast<uint32_t>(value));
#include "pdfcodecs/result_list.h"
#undef PDFC_RESULT

// The facility this library registers.
constexpr uint32_t kFacilityCodecs = 5;

// The class byte of a result code: 0x82 error, 0x42 warning, 0x02 status.
constexpr uint32_t kClassWarning = 0x42;

inline bool Failed(int32_t code) {
  return code < 0;
}

// A warning: the operation delivered its output, but something was wrong with the data.
inline bool IsWarning(int32_t code) {
  return static_cast<uint32_t>(code) >> 24 == kClassWarning;
}

// The result code a negative 64-bit stream result carries; 0 for a count or position.
inline int32_t CodeOf(int64_t streamResult) {
  return streamResult < 0 ? static_cast<int32_t>(static_cast<uint64_t>(streamResult) >> 32) : 0;
}

// A 64-bit stream result carrying `code` above and `low` below.
inline int64_t StreamFailure(int32_t code, uint32_t low = 0) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(code)) << 32) | low);
}

}  // namespace pdfcodecs

#endif
