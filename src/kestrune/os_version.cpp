#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "pdfcodecs/kestrune.h"

namespace pdfcodecs {

OSVERSIONINFOA os_ver = {sizeof(OSVERSIONINFOA), 0, 0, 0, 2, {0}};

namespace {

// Fills the version record from the running kernel once the runtime is loaded.
__attribute__((constructor)) void ReadOsVersion() {
  struct utsname u;
  if (uname(&u) != 0) return;
  unsigned major = 0, minor = 0, build = 0;
  std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  os_ver.dwMajorVersion = major;
  os_ver.dwMinorVersion = minor;
  os_ver.dwBuildNumber = build;
  std::snprintf(os_ver.szCSDVersion, sizeof os_ver.szCSDVersion, "%.63s %.63s", u.sysname,
                u.release);
}

}  // namespace
}  // namespace pdfcodecs
