// One face for the six digest classes, so each test runs over all of them.
#ifndef PDFC_TESTS_CRYPTO_DIGEST_KINDS_H
#define PDFC_TESTS_CRYPTO_DIGEST_KINDS_H

#include "crypto_support.h"
#include "pdfcodecs/crypto.h"

namespace pdfcodecs_test {

template <class D>
struct DigestKind;

// Digests that hand out a pointer (Get) and those that write into the caller's area.
template <class D>
Bytes TakePointer(D& d) {
  const unsigned char* p = d.Get();
  return Bytes(p, p + D::GetHashSize());
}
template <class D>
Bytes TakeFinish(D& d) {
  Bytes out(D::GetHashSize());
  d.Finish(out.data());
  return out;
}

#define PDFC_DIGEST_KIND(Class, algorithm, peerName, take)     \
  template <>                                                  \
  struct DigestKind<pdfcodecs::Class> {                        \
    static constexpr const char* kName = algorithm;            \
    static constexpr const char* kPeer = peerName;             \
    static Bytes Take(pdfcodecs::Class& d) { return take(d); } \
  };

PDFC_DIGEST_KIND(AAD, "md5", "MD5", TakePointer)
PDFC_DIGEST_KIND(RIPEMD160, "ripemd160", "RIPEMD160", TakePointer)
PDFC_DIGEST_KIND(SHA1, "sha1", "SHA1", TakeFinish)
PDFC_DIGEST_KIND(SHA256, "sha256", "SHA256", TakeFinish)
PDFC_DIGEST_KIND(SHA384, "sha384", "SHA384", TakeFinish)
PDFC_DIGEST_KIND(SHA512, "sha512", "SHA512", TakeFinish)

#undef PDFC_DIGEST_KIND

template <class D>
Bytes DigestOf(const uint8_t* data, size_t len) {
  D d;
  d.Update(data, static_cast<uint32_t>(len));
  return DigestKind<D>::Take(d);
}

}  // namespace pdfcodecs_test

#endif
