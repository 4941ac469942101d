// The Perms entry: P, EncryptMetadata and a marker under the file key, so that changed
// permissions are noticed.
#include <cstring>

#include "pdfcodecs/crypto.h"
#include "security/aes256_handler.h"
#include "security/entropy.h"

namespace pdfcodecs {
namespace {

// The block holds P in bytes 0..3, 0xFF in 4..7, the flag at 8, the marker in 9..11 and random
// bytes in 12..15.
constexpr uint32_t kFlagAt = 8;
constexpr uint32_t kRandomAt = 12;
constexpr unsigned char kMarker[3] = {'a', 'd', 'b'};

unsigned char MetadataFlag(int32_t encryptMetadata) {
  return encryptMetadata ? 'T' : 'F';
}

}  // namespace

void BuildPermsBlock(uint32_t P, int32_t encryptMetadata, const unsigned char random[4],
                     unsigned char block[16]) {
  for (uint32_t i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(P >> (8 * i));
  std::memset(block + 4, 0xFF, 4);
  block[kFlagAt] = MetadataFlag(encryptMetadata);
  std::memcpy(block + kFlagAt + 1, kMarker, sizeof kMarker);
  std::memcpy(block + kRandomAt, random, 4);
}

// Rebuilds P from its low byte up, then checks flag and marker. The 0xFF filler and the random
// bytes are ignored.
bool PermsBlockAgrees(const unsigned char block[16], uint32_t P, int32_t encryptMetadata) {
  uint32_t p = 0;
  for (uint32_t i = 0; i < 4; ++i) p |= static_cast<uint32_t>(block[i]) << (8 * i);
  return p == P && block[kFlagAt] == MetadataFlag(encryptMetadata) &&
         std::memcmp(block + kFlagAt + 1, kMarker, sizeof kMarker) == 0;
}

// Needs the final FileKey, P and EncryptMetadata in the record; changing one of them later makes
// Perms disagree until this runs again.
void PDF_UpdatePerms_V5(PDF_GenerateEncryptParamsV5& rec) {
  if (!rec.Perms) return;
  AAD md;
  FeedRecord(md, rec);
  FeedEntropy(md);
  unsigned char block[kPdfV5PermsLen];
  // Bytes 12..15 of the digest become bytes 12..15 of the block.
  BuildPermsBlock(rec.P, rec.EncryptMetadata, md.Get() + kRandomAt, block);
  AAE aes;
  aes.SetKey(rec.FileKey, 256);
  aes.Encrypt(block, rec.Perms, 1);
}

}  // namespace pdfcodecs
