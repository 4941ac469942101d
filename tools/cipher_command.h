// `pdfcodecs cipher ALG --key=HEX [--iv=HEX] --encrypt|--decrypt [INPUT [OUTPUT]]`: AES in
// ECB or CBC without padding, or RC4, over a file or the standard streams.
#ifndef PDFC_TOOLS_CIPHER_COMMAND_H
#define PDFC_TOOLS_CIPHER_COMMAND_H

#include <cstdio>

namespace pdfcodecs_tool {

extern const char kCipherUsage[];
// argv[0] is "cipher".
int RunCipherCommand(int argc, const char* const* argv);
void PrintCipherHelp(std::FILE* to);

}  // namespace pdfcodecs_tool

#endif
