// The input of a bilevel encoder (CCITT, JBIG2): raw rows of Columns pixels, Rows of them
// (0: as many as the input holds), or a PBM file recognised by its P4 header.
#ifndef PDFC_TOOLS_BILEVEL_INPUT_H
#define PDFC_TOOLS_BILEVEL_INPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "pbm_input.h"
#include "pdfcodecs/dsio.h"

namespace pdfcodecs_tool {

// The rows to encode, found from the input's first bytes and its length.
struct BilevelRows {
  bool pbm = false;  // PBM rows: 1 is black
  uint32_t columns = 0;
  uint32_t rows = 0;
  size_t offset = 0;  // of the first row in the input
  size_t Bytes() const { return static_cast<size_t>(rows) * ((columns + 7) / 8); }
};

// From the first `headSize` bytes at `head` of an input of `length` bytes: 0, or a result
// code with why.
int32_t FindBilevelRows(const Settings& s, const uint8_t* head, size_t headSize, int64_t length,
                        BilevelRows* r, std::string* why);
// Reads the whole input and finds its rows: 0 or a result code.
int32_t ReadBilevelInput(pdfcodecs::DSIO* in, int32_t length, int64_t start, const Settings& s,
                         std::vector<uint8_t>* data, BilevelRows* rows);
// Before any output is opened: that the input's first bytes and its length make rows; 0,
// or a result code with why.
int32_t CheckBilevelInput(const Settings& s, pdfcodecs::DSIO* in, int64_t length, int64_t start,
                          std::string* why);
// "n what", for messages.
std::string Count(const char* what, int64_t n);
// Reads the first bytes an encoder's input header may take (kMaxPbmHeader at most) into
// `head`; 0, or the stream's code with why.
int32_t ReadInputHead(pdfcodecs::DSIO* in, int64_t length, int64_t start,
                      std::vector<uint8_t>* head, std::string* why);
// Reads `length` bytes from `start`; 0 or the stream's code.
int32_t ReadInputRange(pdfcodecs::DSIO* in, int64_t start, int32_t length,
                       std::vector<uint8_t>* data);

}  // namespace pdfcodecs_tool

#endif
