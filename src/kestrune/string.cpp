/*
 * Owns a copy of a text with its length and a closing zero byte; constructors and assignment all
 * go through the Assign that takes a length. Empty text is held as a null pointer and length 0,
 * without an allocation.
 */
#include <cstring>

#include "pdfcodecs/kestrune.h"

namespace pdfcodecs {

DString::DString(const char* text) {
  Assign(text);
}

DString::DString(const DString& other) {
  Assign(other.data_, other.length_);
}

DString& DString::operator=(const DString& other) {
  if (this != &other) Assign(other.data_, other.length_);
  return *this;
}

DString::~DString() {
  Clear();
}

bool DString::Assign(const char* text, size_t len) {
  char* copy = nullptr;
  if (text && len) {
    copy = static_cast<char*>(MKallocI(len + 1, kMKDefaultPool));
    if (!copy) {
      Clear();
      return false;
    }
    std::memcpy(copy, text, len);
    copy[len] = '\0';
  }
  // The old text is released after the copy is made, so `text` may point into this same string.
  Clear();
  data_ = copy;
  length_ = copy ? len : 0;
  return true;
}

bool DString::Assign(const char* text) {
  return Assign(text, text ? std::strlen(text) : 0);
}

void DString::Clear() {
  MKfree(data_);
  data_ = nullptr;
  length_ = 0;
}

DCallback::~DCallback() = default;

int32_t DCallback::Tick(int32_t) {
  return 0;
}

}  // namespace pdfcodecs
