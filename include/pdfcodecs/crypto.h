// Message digests (MD5, SHA-1, SHA-2, RIPEMD-160) and ciphers (AES in ECB and CBC, RC4).
// Each class holds its whole state in its own fields and owns no memory; none reports
// errors except AAE::SetKey. The digest and cipher classes never log or print.
#ifndef PDFCODECS_CRYPTO_H
#define PDFCODECS_CRYPTO_H

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// --- digests -----------------------------------------------------------------------------

// MD5. Always open: Get() hands out the digest of everything fed since Init() and lets the
// message go on.
class PDFC_API AAD : public MKAllocated {
 public:
  AAD();
  ~AAD() {}
  AAD(const AAD& other) = default;
  AAD& operator=(const AAD& other) = default;

  void Init();
  void Update(const void* data, uint32_t len);
  // The 16-byte digest field of this object, showing the latest Get().
  const unsigned char* Get();
  static uint32_t GetHashSize() { return 16; }

 protected:
  void Transform(const unsigned char* const block);
  // Padding and length, then the state into the digest field.
  void Finalize();
  static uint32_t RotateLeft(uint32_t value, int32_t bits);
  // The round steps: a is updated from b, c, d, the message word x, rotation s and
  // constant ac.
  static void _FF_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
                   uint32_t ac);
  static void _GG_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
                   uint32_t ac);
  static void _HH_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
                   uint32_t ac);
  static void _II_(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t s,
                   uint32_t ac);

  unsigned char buffer_[64];
  uint32_t bitCount_[2];  // low word first
  uint32_t state_[4];
  unsigned char digest_[16];
};

// RIPEMD-160. The first Get() finalises; later calls return the same digest. A finalised
// object ignores Update() until Init().
class PDFC_API RIPEMD160 : public MKAllocated {
 public:
  RIPEMD160();
  ~RIPEMD160() {}
  RIPEMD160(const RIPEMD160& other) = default;
  RIPEMD160& operator=(const RIPEMD160& other) = default;

  void Init();
  void Update(const void* data, uint32_t len);
  // The state, whose 20 bytes are the digest.
  const unsigned char* Get();
  static uint32_t GetHashSize() { return 20; }

 protected:
  void Transform(const unsigned char* const block);
  void Finalize();

  uint32_t state_[5];
  unsigned char buffer_[64];
  int32_t buffered_;       // bytes in buffer_; -1 once finalised
  uint32_t byteCount_[2];  // low word first
};

// SHA-1. Finish() writes the digest and clears the object; a cleared object starts a new
// message on its next Update() or Finish(), as after Init().
class PDFC_API SHA1 : public MKAllocated {
 public:
  SHA1();
  ~SHA1() {}
  SHA1(const SHA1& other) = default;
  SHA1& operator=(const SHA1& other) = default;

  void Init();
  void Update(const void* data, uint32_t len);
  void Finish(unsigned char* const out);
  static uint32_t GetHashSize() { return 20; }

 protected:
  void RestartIfCleared();

  uint32_t state_[5];
  uint32_t bitCount_[2];  // low word first
  unsigned char buffer_[64];
};

// The SHA-2 family behind one interface. The destructor comes after the three operations,
// so their slots stay first; it is virtual so that deleting through a SHA2 pointer is sound.
class PDFC_API SHA2 : public MKAllocated {
 public:
  SHA2() {}
  SHA2(const SHA2&) {}
  SHA2& operator=(const SHA2&) { return *this; }

  virtual void Init() = 0;
  virtual void Update(const void* data, uint32_t len) = 0;
  virtual void Finish(unsigned char* const out) = 0;
  virtual ~SHA2() {}
};

// SHA-256. Finish() leaves the object finished until Init().
class PDFC_API SHA256 : public SHA2 {
 public:
  SHA256();
  ~SHA256() {}
  SHA256(const SHA256& other);
  SHA256& operator=(const SHA256& other);

  void Init() override;
  void Update(const void* data, uint32_t len) override;
  void Finish(unsigned char* const out) override;
  static uint32_t GetHashSize() { return 32; }

 protected:
  // Compresses the buffered block.
  void Compile();

  uint32_t byteCount_[2];  // low word first
  uint32_t state_[8];
  uint32_t buffer_[16];  // the partial block, bytes in message order
};

// SHA-384 and SHA-512 share their layout and Update; they differ in the initial values
// and in the digest length.
class PDFC_API SHA384 : public SHA2 {
 public:
  SHA384();
  ~SHA384() {}
  SHA384(const SHA384& other);
  SHA384& operator=(const SHA384& other);

  void Init() override;
  void Update(const void* data, uint32_t len) override;
  void Finish(unsigned char* const out) override;
  static uint32_t GetHashSize() { return 48; }

 protected:
  uint64_t byteCount_[2];  // low word first: a 128-bit count
  uint64_t state_[8];
  uint64_t buffer_[16];
};

class PDFC_API SHA512 : public SHA2 {
 public:
  SHA512();
  ~SHA512() {}
  SHA512(const SHA512& other);
  SHA512& operator=(const SHA512& other);

  void Init() override;
  void Update(const void* data, uint32_t len) override;
  void Finish(unsigned char* const out) override;
  static uint32_t GetHashSize() { return 64; }

 protected:
  uint64_t byteCount_[2];
  uint64_t state_[8];
  uint64_t buffer_[16];
};

// --- ciphers -----------------------------------------------------------------------------

// AES (128-, 192- and 256-bit keys) in ECB and CBC, whole 16-byte blocks, no padding.
// Every object builds its own lookup tables at its first SetKey(). `in` and `out` may be
// the same buffer. An object without a key processes nothing.
class PDFC_API AAE : public MKAllocated {
 public:
  AAE();
  ~AAE() {}
  AAE(const AAE& other) = default;
  AAE& operator=(const AAE& other) = default;

  // 0, or -1 for a bit count other than 128, 192 and 256 (key and vector stay as they were).
  int32_t SetKey(const void* key, uint32_t bits);
  void Set_CBC_Vector(const unsigned char* iv);
  void CBC_Encrypt(const unsigned char* in, unsigned char* out, uint32_t blocks);
  void CBC_Decrypt(const unsigned char* in, unsigned char* out, uint32_t blocks);
  void Encrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) const;
  void Decrypt(const unsigned char* in, unsigned char* out, uint32_t blocks) const;

 protected:
  void InitTables();
  void EncryptBlock(const unsigned char* in, unsigned char* out) const;
  void DecryptBlock(const unsigned char* in, unsigned char* out) const;
  // One table-driven round from `in` into `out`; advances `rk` by four words.
  void ForwardROUND(const uint32_t*& rk, uint32_t out[4], const uint32_t in[4]) const;
  void ReverseROUND(const uint32_t*& rk, uint32_t out[4], const uint32_t in[4]) const;
  static unsigned char XTIME(unsigned char value);

  unsigned char cbcVector_[16];
  uint32_t FSb_[256];
  uint32_t FT0_[256], FT1_[256], FT2_[256], FT3_[256];
  uint32_t RSb_[256];
  uint32_t RT0_[256], RT1_[256], RT2_[256], RT3_[256];
  uint32_t RCON_[10];
  int32_t tablesReady_;
  uint32_t KT0_[256], KT1_[256], KT2_[256], KT3_[256];  // InvMixColumns of round keys
  int32_t keyTablesReady_;
  uint32_t erk_[64];  // encryption round keys
  uint32_t drk_[64];  // decryption round keys, equivalent inverse cipher
  int32_t rounds_;    // 10, 12 or 14; 0 before the first key

 private:
  void LoadEncryptionKey(const unsigned char* key, uint32_t words);
  void BuildKeyInversionTables();
  void BuildDecryptionKeys();
};

// RC4. A key of length 0 (or a null key) leaves the identity permutation.
class PDFC_API AAC : public MKAllocated {
 public:
  AAC() {}
  ~AAC() {}
  AAC(const AAC& other) = default;
  AAC& operator=(const AAC& other) = default;

  void Init(const void* key, uint32_t len);
  void Process(const unsigned char* in, unsigned char* out, uint32_t len);

 protected:
  unsigned char state_[256];
  uint8_t i_;
  uint8_t j_;
};

}  // namespace pdfcodecs

#endif
