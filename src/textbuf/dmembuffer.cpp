#include "pdfcodecs/textbuf.h"

namespace pdfcodecs {

DMemBuffer::DMemBuffer(uint32_t initialSize) : DBuffer(&block, 0) {
  block.Create(0, initialSize);
}

DMemBuffer::DMemBuffer(const DMemBuffer& other) : DBuffer(&block, 0), block(other.block) {
  label = other.label;
}

DMemBuffer& DMemBuffer::operator=(const DMemBuffer& other) {
  if (this == &other) return *this;
  block = other.block;
  label = other.label;
  return *this;
}

// The block goes first, as members do; the base then finds nothing it owns.
DMemBuffer::~DMemBuffer() = default;

unsigned char* DMemBuffer::GetBuffer() {
  return block.GetDataPtr();
}

}  // namespace pdfcodecs
