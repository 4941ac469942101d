// Loads and unloads the shared library: its load-time actions register facility 5 and
// fill the JPEG 2000 format table; unloading undoes both and keeps no memory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pdfcodecs/frame.h"
#include "pdfcodecs/kestrune.h"

namespace {

// Loads the shared library at run time and checks that facility 5 and the two-entry format table
// are there while it is loaded, and that unloading removes the facility and brings the live block
// count back to its earlier value.
TEST(LoadUnload, RegistersAndUnregistersFacility) {
  using pdfcodecs::FacilityName;
  ASSERT_EQ(nullptr, FacilityName(5));
  const int64_t liveBefore = pdfcodecs::MKLiveAllocations();

  void* lib = dlopen(PDFC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  ASSERT_NE(nullptr, FacilityName(5));
  EXPECT_STREQ("Codecs", FacilityName(5));

  using CountFn = uint32_t (*)();
  using AtFn = const pdfcodecs::J2KFormat* (*)(uint32_t);
  // Both names are in mangled form, so changing a function's name, namespace or parameter types
  // makes dlsym return null here.
  auto count = reinterpret_cast<CountFn>(dlsym(lib, "_ZN9pdfcodecs14J2KFormatCountEv"));
  auto at = reinterpret_cast<AtFn>(dlsym(lib, "_ZN9pdfcodecs11J2KFormatAtEj"));
  ASSERT_NE(nullptr, count);
  ASSERT_NE(nullptr, at);
  ASSERT_EQ(2u, count());
  EXPECT_STREQ("jp2", at(0)->name);
  EXPECT_STREQ("JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)", at(0)->description);
  EXPECT_STREQ("jpc", at(1)->name);
  EXPECT_STREQ("JPEG-2000 Code Stream Syntax (ISO/IEC 15444-1)", at(1)->description);
  EXPECT_EQ(nullptr, at(2));

  // The two function pointers and the strings they led to must not be used after this call.
  ASSERT_EQ(0, dlclose(lib));
  EXPECT_EQ(nullptr, FacilityName(5));
  EXPECT_EQ(liveBefore, pdfcodecs::MKLiveAllocations());
}

}  // namespace
