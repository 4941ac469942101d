// Per-object keys: MD5 of the file key, the object and generation numbers and, for AES,
// the "sAlT" bytes. RC4 of one object's data under its key.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "pdfcodecs/security.h"
#include "security/rc4_handler.h"

namespace pdfcodecs {
namespace {

constexpr unsigned char kAesSalt[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"
constexpr uint32_t kObjectKeyGrowth = 5;

void ObjectKey(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum, uint32_t genNum,
               bool aes, unsigned char* objKey, uint32_t* objKeyLen) {
  // Only the low three bytes of the object number and two of the generation count.
  const unsigned char numbers[5] = {
      static_cast<unsigned char>(objNum), static_cast<unsigned char>(objNum >> 8),
      static_cast<unsigned char>(objNum >> 16), static_cast<unsigned char>(genNum),
      static_cast<unsigned char>(genNum >> 8)};
  AAD md;
  md.Update(fileKey, fileKeyLen);
  md.Update(numbers, sizeof numbers);
  if (aes) md.Update(kAesSalt, sizeof kAesSalt);
  const uint64_t len = static_cast<uint64_t>(fileKeyLen) + kObjectKeyGrowth;
  *objKeyLen = len < kMd5Len ? static_cast<uint32_t>(len) : kMd5Len;
  std::memcpy(objKey, md.Get(), *objKeyLen);
}

}  // namespace

void PDF_GenerateRC4Key(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                        uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen) {
  ObjectKey(fileKey, fileKeyLen, objNum, genNum, false, objKey, objKeyLen);
}

void PDF_GenerateAESKey(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum,
                        uint32_t genNum, unsigned char* objKey, uint32_t* objKeyLen) {
  ObjectKey(fileKey, fileKeyLen, objNum, genNum, true, objKey, objKeyLen);
}

void PDF_Crypt(const unsigned char* fileKey, uint32_t fileKeyLen, uint32_t objNum, uint32_t genNum,
               const unsigned char* in, unsigned char* out, uint32_t len) {
  unsigned char objKey[kMd5Len];
  uint32_t objKeyLen = 0;
  PDF_GenerateRC4Key(fileKey, fileKeyLen, objNum, genNum, objKey, &objKeyLen);
  AAC rc4;
  rc4.Init(objKey, objKeyLen);
  rc4.Process(in, out, len);
}

}  // namespace pdfcodecs
