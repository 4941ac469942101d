/*
 * Keeps a table of facilities indexed by number, with one mutex guarding every access to the
 * slots.
 */
#include <cstring>
#include <mutex>

#include "pdfcodecs/kestrune.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

// Facilities are the 8-bit field of a result code; names are kept in fixed slots so the
// registry allocates nothing.
constexpr uint32_t kFacilityCount = 256;
constexpr size_t kNameSize = 64;

struct Facility {
  bool registered;
  const void* table;
  uint32_t count;
  char name[kNameSize];
};

std::mutex g_lock;
Facility g_facilities[kFacilityCount];

}  // namespace

// Registering a number again replaces its entry. The name is copied, cut to 63 characters, and a
// null one becomes empty; of the table only the pointer is kept, so its memory stays the caller's.
int32_t RegisterFacilityErrorInfo(uint32_t facility, const void* table, uint32_t count,
                                  const char* name) {
  if (facility >= kFacilityCount) return kErrArgument;
  std::lock_guard<std::mutex> hold(g_lock);
  Facility& f = g_facilities[facility];
  f.registered = true;
  f.table = table;
  f.count = count;
  std::strncpy(f.name, name ? name : "", kNameSize - 1);
  f.name[kNameSize - 1] = '\0';
  return kOk;
}

int32_t UnRegisterFacilityErrorInfo(uint32_t facility) {
  if (facility >= kFacilityCount) return kErrArgument;
  std::lock_guard<std::mutex> hold(g_lock);
  g_facilities[facility] = Facility{};
  return kOk;
}

// The result points into the slot itself: the caller must not free it, and a later registration or
// removal rewrites its text.
const char* FacilityName(uint32_t facility) {
  if (facility >= kFacilityCount) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  return g_facilities[facility].registered ? g_facilities[facility].name : nullptr;
}

}  // namespace pdfcodecs
