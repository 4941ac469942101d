#include "libjpeg_messages.h"

#include <cstring>

namespace pdfcodecs_tool {
namespace {

// jerror.h lists every message as JMESSAGE(code, text), in code order from 0; included
// after jpeglib.h it sees the configuration the library was built with.
// Two texts come from a header libjpeg does not install; the tool never shows them.
#ifndef JVERSION
#define JVERSION ""
#endif
#ifndef JCOPYRIGHT_SHORT
#define JCOPYRIGHT_SHORT ""
#endif
#define JMESSAGE(code, text) text,
constexpr const char* kMessages[] = {
#include <jerror.h>
};
#undef JMESSAGE

}  // namespace

void LibjpegMessageCode::Take(const jpeg_common_struct& info) {
  code = info.err->msg_code;
  std::memcpy(numbers, info.err->msg_parm.i, sizeof numbers);
}

std::string LibjpegMessage(const LibjpegMessageCode& message) {
  const int code = message.code;
  if (code < 0 || static_cast<size_t>(code) >= sizeof kMessages / sizeof kMessages[0])
    return "libjpeg message " + std::to_string(code);
  const char* text = kMessages[code];
  // Text parameters are not kept; numbers are.
  if (std::strstr(text, "%s")) return text;
  const int* n = message.numbers;
  char line[JMSG_LENGTH_MAX];
  std::snprintf(line, sizeof line, text, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
  return line;
}

}  // namespace pdfcodecs_tool
