// libjpeg's own texts of its message codes, for the tool's warnings.
#ifndef PDFC_TOOLS_LIBJPEG_MESSAGES_H
#define PDFC_TOOLS_LIBJPEG_MESSAGES_H

#include <string>

// jpeglib.h takes size_t and FILE from the headers before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace pdfcodecs_tool {

// The message libjpeg has just raised on `info`, its numbers filled in ("Corrupt JPEG data:
// 3 extraneous bytes before marker 0xd9"); "libjpeg message N" for a code it does not list.
std::string LibjpegMessage(const jpeg_common_struct& info);

}  // namespace pdfcodecs_tool

#endif
