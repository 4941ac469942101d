/*
 * Records the caller's input and output memory without copying it and restarts each used count at
 * zero.
 */
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

void LZWBuffers::SetInBuffer(const unsigned char* data, uint32_t len) {
  inData = data;
  inSize = len;
  inUsed = 0;
}

void LZWBuffers::SetOutBuffer(unsigned char* data, uint32_t len) {
  outData = data;
  outSize = len;
  outUsed = 0;
}

}  // namespace pdfcodecs
