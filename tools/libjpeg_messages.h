// libjpeg's own texts of its message codes, for the tool's warnings.
#ifndef PDFC_TOOLS_LIBJPEG_MESSAGES_H
#define PDFC_TOOLS_LIBJPEG_MESSAGES_H

#include <string>

// jpeglib.h takes size_t and FILE from the headers before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace pdfcodecs_tool {

// A message libjpeg raised, kept as its code and numbers (taken inside libjpeg's callback,
// where nothing may allocate or throw).
struct LibjpegMessageCode {
  int code = 0;
  int numbers[8] = {};

  void Take(const jpeg_common_struct& info);
};

// Its text, the numbers filled in ("Corrupt JPEG data: 3 extraneous bytes before marker
// 0xd9"); "libjpeg message N" for a code libjpeg's header does not list.
std::string LibjpegMessage(const LibjpegMessageCode& message);

}  // namespace pdfcodecs_tool

#endif
