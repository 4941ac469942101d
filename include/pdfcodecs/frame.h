// The library frame: allocation operators of the exported classes and the process-wide
// tables the load-time actions set up.
#ifndef PDFCODECS_FRAME_H
#define PDFCODECS_FRAME_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "pdfcodecs/export.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

// Base of every exported class: objects live in runtime memory, so any module using that
// allocator may delete them. `new` gives null when memory runs out; it never throws.
struct MKAllocated {
  static void* operator new(size_t size) noexcept { return MKallocI(size, kMKDefaultPool); }
  static void* operator new[](size_t size) noexcept { return MKallocI(size, kMKDefaultPool); }
  static void operator delete(void* p) noexcept { MKfree(p); }
  static void operator delete[](void* p) noexcept { MKfree(p); }
  static void* operator new(size_t, void* at) noexcept { return at; }
  static void operator delete(void*, void*) noexcept {}
};

// The JPEG 2000 image formats the library knows, filled at load and emptied at unload.
struct J2KFormat {
  int32_t id;
  const char* name;
  const char* description;
};
PDFC_API uint32_t J2KFormatCount();
// Null when `index` is out of range.
PDFC_API const J2KFormat* J2KFormatAt(uint32_t index);

PDFC_API const char* PdfcodecsVersion();

}  // namespace pdfcodecs

#endif
