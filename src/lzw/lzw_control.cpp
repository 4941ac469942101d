#include <cstring>

#include "lzw/lzw_bits.h"
#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

LZWControl::LZWControl() {
  Init();
}

void LZWControl::Init() {
  inData = nullptr;
  outData = nullptr;
  inSize = 0;
  outSize = 0;
  inPos = 0;
  outPos = 0;
  status = kLzwStatusDecoding;
  std::memset(staging, 0, sizeof staging);
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  finishing = 0;
}

const unsigned char* LZWControl::GetNextByte() {
  if (finishing) return nullptr;
  if (stagingCount) {
    --stagingCount;
    return &staging[stagingStart++];
  }
  if (inPos < inSize) return &inData[inPos++];
  return nullptr;
}

void LZWControl::PutByte(unsigned char byte) {
  if (outPos < outSize) outData[outPos++] = byte;
}

void LZWControl::SetInBuffer(unsigned char* data, uint32_t len) {
  inData = data;
  inSize = len;
  inPos = 0;
}

void LZWControl::SetOutBuffer(unsigned char* data, uint32_t len) {
  outData = data;
  outSize = len;
  outPos = 0;
}

void LZWControl::FillIntBuf(uint32_t n) {
  if (n > kLzwStagingCapacity) n = kLzwStagingCapacity;
  if (stagingCount >= n) return;
  std::memmove(staging, staging + stagingStart, stagingCount);
  stagingStart = 0;
  while (stagingCount < n && inPos < inSize) staging[stagingCount++] = inData[inPos++];
}

// Copies the rest of `data` from the output index into the output buffer, straight, as
// PutByte would one byte at a time; false when the buffer filled first.
bool LZWControl::WriteFromIndex(const unsigned char* data, uint32_t length) {
  const uint32_t left = length - outIndex;
  const uint32_t room = outSize - outPos;
  const uint32_t n = left < room ? left : room;
  std::memcpy(outData + outPos, data + outIndex, n);
  outPos += n;
  outIndex += n;
  if (outIndex < length) return false;
  outIndex = 0;
  return true;
}

bool LZWControl::PocessOut() {
  return WriteFromIndex(stringBuffer, stringLength);
}

bool LZWControl::ProccesCompressOut() {
  if (!WriteFromIndex(pending, pendingCount)) return false;
  pendingCount = 0;
  return true;
}

int32_t LZWControl::StartDecompress(int32_t early) {
  if (!HasTables()) return kErrNoMemory;
  LZW_base::StartDecompress(early);
  detectFlag = 1;
  stagingCount = 0;
  stagingStart = 0;
  outIndex = 0;
  status = inSize < 2 ? kLzwStatusWaitingInput : kLzwStatusDecoding;
  return kOk;
}

void LZWControl::DetectOrder() {
  const bool old = LooksLikeOldStyle(staging[stagingStart], staging[stagingStart + 1]);
  SetAldusType(old);
  if (old) earlyChange = 0;
  detectFlag = 0;
}

int32_t LZWControl::Decompress() {
  if (!inData) return kLzwNoInBuffer;
  if (!outData) return kLzwNoOutBuffer;
  if (!HasTables()) return kErrNoMemory;
  if (detectFlag) {
    FillIntBuf(2);
    if (stagingCount < 2) {
      status = kLzwStatusWaitingInput;
      return kLzwNeedInput;
    }
    DetectOrder();
  }
  if (status == kLzwStatusStringPending && !PocessOut()) return kLzwOutputFull;
  const uint32_t need = NeedBytesForNextCode();
  FillIntBuf(need);
  if (stagingCount < need) {
    status = kLzwStatusWaitingInput;
    return kLzwNeedInput;
  }
  status = kLzwStatusDecoding;
  return DecodeCodes();
}

// The decoding loop; codes come through this class's own byte source, without a virtual
// call per byte.
int32_t LZWControl::DecodeCodes() {
  auto next = [this] { return LZWControl::GetNextByte(); };
  for (;;) {
    uint32_t code = 0;
    const bool read = aldusReader ? ReadCodeLsb(bitBuffer, bitCount, codeWidth, next, &code)
                                  : ReadCodeMsb(bitBuffer, bitCount, codeWidth, next, &code);
    if (!read) return kLzwReaderDry;
    if (ApplyCode(code) == kLzwAtEnd) return kLzwDecodeEnd;
    if (!PocessOut()) {
      status = kLzwStatusStringPending;
      return kLzwOutputFull;
    }
    const uint32_t need = NeedBytesForNextCode();
    if (inSize - inPos < need) {
      FillIntBuf(need);
      if (stagingCount < need) {
        status = kLzwStatusWaitingInput;
        return kLzwNeedInput;
      }
    }
  }
}

int32_t LZWControl::StartCompress() {
  if (!HasTables()) return kErrNoMemory;
  LZW_base::StartCompress();
  outIndex = 0;
  finishing = 0;
  status = kLzwStatusEncoding;
  WriteCode(kLzwClearCode);
  return kOk;
}

int32_t LZWControl::Compress() {
  if (!inData) return kLzwNoInBuffer;
  if (!outData) return kLzwNoOutBuffer;
  if (!HasTables()) return kErrNoMemory;
  if (status == kLzwStatusEndWritten)
    return ProccesCompressOut() ? kLzwEncodeEnd : kLzwEncodeEndPending;
  if (inPos >= inSize && !finishing) return kLzwNeedInput;
  if (!ProccesCompressOut()) return kLzwOutputFull;
  for (;;) {
    if (finishing) {
      WriteFinalCodes();
      status = kLzwStatusEndWritten;
      return ProccesCompressOut() ? kLzwEncodeEnd : kLzwEncodeEndPending;
    }
    EncodeInput();
    if (!ProccesCompressOut()) return kLzwOutputFull;
    if (inPos >= inSize) return kLzwNeedInput;
  }
}

// Bytes of the input buffer straight into the encoder until it emits more code bytes than
// the output has room for; CompressNextChar byte by byte, without the virtual call.
void LZWControl::EncodeInput() {
  while (inPos < inSize) {
    TakeByte(inData[inPos++]);
    if (pendingCount == 0) continue;
    if (pendingCount > outSize - outPos) return;
    std::memcpy(outData + outPos, pending, pendingCount);
    outPos += pendingCount;
    pendingCount = 0;
  }
}

int32_t LZWControl::FinishCompress() {
  finishing = 1;
  return kOk;
}

}  // namespace pdfcodecs
