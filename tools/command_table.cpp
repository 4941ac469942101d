/*
 * Maps each command name to its usage text, summary, entry function, help printer and failure
 * status, in one constant table. FindToolCommand looks a name up, and the returned row's run takes
 * over with the command's own arguments; ToolCommands and ToolCommandCount let a caller walk the
 * rows. The pointers handed out refer to static storage and stay valid for the whole run.
 */
#include "command_table.h"

#include <cstring>

#include "bmp_command.h"
#include "cipher_command.h"
#include "codec_runner.h"
#include "demo.h"
#include "digest_command.h"
#include "help.h"
#include "info_command.h"
#include "jbig_command.h"
#include "password_command.h"
#include "result_text.h"

namespace pdfcodecs_tool {
namespace {

// Rows go above the terminator.
constexpr ToolCommand kCommands[] = {
    {"decode", kDecodeUsage, "decode data with a PDF filter or a chain of them", RunDecodeCommand,
     PrintDecodeHelp, kExitFailure},
    {"encode", kEncodeUsage, "encode data with a PDF filter or a chain of them", RunEncodeCommand,
     PrintEncodeHelp, kExitFailure},
    {"demo", kDemoUsage, "round-trip every filter over built-in samples and print a table",
     RunDemoCommand, PrintDemoHelp, kExitFailure},
    {"password", kPasswordUsage, "check a password against an encryption dictionary, or make one",
     RunPasswordCommand, PrintPasswordHelp, kExitPasswordFailure},
    {"bmp", kBmpUsage, "decode a bitmap file's pixels into a PPM or PNG picture", RunBmpCommand,
     PrintBmpHelp, kExitFailure},
    {"digest", kDigestUsage, "print a message digest (md5, sha1, sha256, ...) of a file",
     RunDigestCommand, PrintDigestHelp, kExitFailure},
    {"cipher", kCipherUsage, "encrypt or decrypt with AES (ECB, CBC) or RC4, no padding",
     RunCipherCommand, PrintCipherHelp, kExitFailure},
    {"jbig", kJbigUsage, "decode a JBIG (T.82) image into a PBM, PGM or PNG picture",
     RunJbigCommand, PrintJbigHelp, kExitFailure},
    {"info", kInfoUsage, "tell what JBIG2, JPEG, JPEG 2000 and JBIG headers hold", RunInfoCommand,
     PrintInfoHelp, kExitFailure},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

const ToolCommand* ToolCommands() {
  return kCommands;
}

// Leaves out the terminator: ten rows in the array make nine commands. The count follows the
// array, so a new row needs no change here.
size_t ToolCommandCount() {
  return sizeof kCommands / sizeof kCommands[0] - 1;
}

// The loop has to stop before the terminator, whose null name strcmp must not be given. The match
// is exact, so "Decode" finds nothing.
const ToolCommand* FindToolCommand(const char* name) {
  for (size_t i = 0; i < ToolCommandCount(); ++i)
    if (std::strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
  return nullptr;
}

}  // namespace pdfcodecs_tool
