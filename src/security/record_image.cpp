/*
 * Copies the fields of an encryption parameter record one after another into a flat array, leaving
 * out any alignment padding between them.
 */
#include <cstring>

#include "security/aes256_handler.h"

namespace pdfcodecs {
namespace {

template <class T>
unsigned char* Put(unsigned char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

}  // namespace

void RecordImage(const PDF_GenerateEncryptParamsV5& rec, unsigned char out[kRecordImageLen]) {
  unsigned char* at = out;
  // This order fixes the layout: moving or resizing a field shifts the later ones.
  at = Put(at, rec.OwnerPassword);
  at = Put(at, rec.OwnerPasswordLen);
  at = Put(at, rec.UserPassword);
  at = Put(at, rec.UserPasswordLen);
  at = Put(at, rec.P);
  at = Put(at, rec.EncryptMetadata);
  at = Put(at, rec.O);
  at = Put(at, rec.U);
  at = Put(at, rec.OE);
  at = Put(at, rec.UE);
  at = Put(at, rec.Perms);
  Put(at, rec.FileKey);
}

}  // namespace pdfcodecs
