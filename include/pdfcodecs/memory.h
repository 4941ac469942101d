// Memory of the runtime layer. Everything the library allocates goes through these.
#ifndef PDFCODECS_MEMORY_H
#define PDFCODECS_MEMORY_H

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/export.h"

namespace pdfcodecs {

// The pool selector every caller passes to MKallocI, and the flags of MKreallocI.
constexpr uint32_t kMKDefaultPool = 255;
constexpr uint32_t kMKReallocFlags = 0;

// `size` bytes, or null. A size of 0 gives a valid unique block.
PDFC_API void* MKallocI(size_t size, uint32_t pool);
// Allocates when `p` is null; on failure returns null and `p` stays valid.
PDFC_API void* MKreallocI(void* p, size_t size, uint32_t flags);
// Releases a block of either function; null is ignored.
PDFC_API void MKfree(void* p);

// Test hooks: from now on at most `n` more allocations succeed (n < 0: no limit, the
// default); the number of blocks allocated and not yet freed.
PDFC_API void MKSetAllocLimit(int64_t n);
PDFC_API int64_t MKLiveAllocations();

}  // namespace pdfcodecs

#endif
