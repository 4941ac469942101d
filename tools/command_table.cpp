#include "command_table.h"

#include <cstring>

#include "bmp_command.h"
#include "cipher_command.h"
#include "digest_command.h"
#include "password_command.h"

namespace pdfcodecs_tool {
namespace {

// Rows go above the terminator.
constexpr ToolCommand kCommands[] = {
    {"password", kPasswordUsage, "check a password against an encryption dictionary, or make one",
     RunPasswordCommand, PrintPasswordHelp},
    {"bmp", kBmpUsage, "decode a bitmap file's pixels into a PPM or PNG picture", RunBmpCommand,
     PrintBmpHelp},
    {"digest", kDigestUsage, "print a message digest (md5, sha1, sha256, ...) of a file",
     RunDigestCommand, PrintDigestHelp},
    {"cipher", kCipherUsage, "encrypt or decrypt with AES (ECB, CBC) or RC4, no padding",
     RunCipherCommand, PrintCipherHelp},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

const ToolCommand* ToolCommands() {
  return kCommands;
}

size_t ToolCommandCount() {
  return sizeof kCommands / sizeof kCommands[0] - 1;
}

const ToolCommand* FindToolCommand(const char* name) {
  for (size_t i = 0; i < ToolCommandCount(); ++i)
    if (std::strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
  return nullptr;
}

}  // namespace pdfcodecs_tool
