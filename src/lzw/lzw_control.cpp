#include <algorithm>
#include <cstring>

#include "lzw/lzw_apply_code.h"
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

// The decoding loop. While nothing is staged and the input buffer holds a whole code, the
// fast loop runs; codes at buffer edges come through this class's own byte source.
int32_t LZWControl::DecodeCodes() {
  auto next = [this] { return LZWControl::GetNextByte(); };
  for (;;) {
    uint32_t code = kLzwNotInTable;
    if (stagingCount == 0 && !finishing && inSize - inPos >= kLzwMaxCodeBytes) {
      if (DecodeFast(&code) == kLzwDecodeEnd) return kLzwDecodeEnd;
    } else {
      const bool read = aldusReader ? ReadCodeLsb(bitBuffer, bitCount, codeWidth, next, &code)
                                    : ReadCodeMsb(bitBuffer, bitCount, codeWidth, next, &code);
      if (!read) return kLzwReaderDry;
    }
    // The fast loop hands over a code whose string does not fit, or none at all.
    if (code != kLzwNotInTable) {
      if (ApplyCode(code) == kLzwAtEnd) return kLzwDecodeEnd;
      if (!PocessOut()) {
        status = kLzwStatusStringPending;
        return kLzwOutputFull;
      }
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

// ApplyCode and PocessOut on locals, the strings built straight in the output buffer, while
// the input buffer holds a whole code. Returns 3 at the end code; otherwise 0, with a code
// whose string does not fit in *pending (or 0xFFFFFFFF for none).
int32_t LZWControl::DecodeFast(uint32_t* pending) {
  const unsigned char* const in = inData;
  unsigned char* const out = outData;
  const uint32_t* const prefix = table->prefix;
  const uint8_t* const suffix = table->suffix;
  uint32_t* const lengths = table->length;
  uint32_t* const prefixes = table->prefix;
  uint8_t* const suffixes = table->suffix;
  uint32_t pos = inPos, outAt = outPos, buffer = bitBuffer, count = bitCount, width = codeWidth;
  uint32_t nextEntry = nextCode, previous = previousCode, length = stringLength;
  int32_t first = firstFlag;
  // Where the last string's bytes are: the string buffer, or the output just written.
  const unsigned char* last = stringBuffer;
  // What ApplyCode keeps in the string buffer's first byte, and in firstByte.
  unsigned char head = stringBuffer[0], lastFirst = firstByte;
  const bool lsb = aldusReader != 0;
  int32_t result = kLzwCodeDone;
  for (;;) {
    uint32_t code;
    if (lsb) {
      while (count < width) {
        buffer |= static_cast<uint32_t>(in[pos++]) << count;
        count += 8;
      }
      code = buffer & ((1u << width) - 1);
      buffer >>= width;
      count -= width;
    } else {
      while (count < width) {
        buffer = buffer << 8 | in[pos++];
        count += 8;
      }
      count -= width;
      code = buffer >> count;
      buffer &= (1u << count) - 1;
    }
    if (code == kLzwClearCode) {
      nextEntry = kLzwFirstTableCode;
      length = 0;
      first = 1;
      width = kLzwMinWidth;
    } else {
      if (code == kLzwEndCode) {
        result = kLzwDecodeEnd;
        length = 0;
        break;
      }
      if (nextEntry > kLzwLastEntry) nextEntry = kLzwLastEntry;
      // The string's length decides whether it fits; the general path takes it if not.
      const uint32_t size = code < 256          ? 1
                            : code < nextEntry  ? std::min(lengths[code], kLzwStringCapacity)
                            : code == nextEntry ? std::min(length + 1, kLzwStringCapacity)
                                                : length;
      if (size > outSize - outAt) {
        *pending = code;
        break;
      }
      unsigned char* const s = out + outAt;
      if (code < 256) {
        s[0] = head = static_cast<unsigned char>(code);
      } else if (code < nextEntry) {
        uint32_t c = code;
        for (uint32_t i = size; i-- > 0;) {
          s[i] = suffix[c];
          c = prefix[c];
        }
        head = s[0];
      } else {
        // The previous string again, with its own first byte when the code is the next.
        CopySmall(s, last, length);
        if (size > length) s[length] = head;
        code = nextEntry;
      }
      lastFirst = head;
      const uint32_t oldLength = length;
      length = size;
      last = s;
      outAt += size;
      if (first) {
        first = 0;
      } else {
        lengths[nextEntry] = oldLength < kLzwStringCapacity ? oldLength + 1 : kLzwStringCapacity;
        prefixes[nextEntry] = previous;
        suffixes[nextEntry] = head;
        ++nextEntry;
        width = WidthAtPoint(static_cast<int64_t>(nextEntry) + earlyChange, width);
      }
      previous = code;
    }
    if (inSize - pos < kLzwMaxCodeBytes) {
      *pending = kLzwNotInTable;
      break;
    }
  }
  // Commit: the last string goes back to the string buffer for the codes that repeat it.
  if (last != stringBuffer) std::memcpy(stringBuffer, last, length);
  stringBuffer[0] = head;
  firstByte = lastFirst;
  inPos = pos;
  outPos = outAt;
  bitBuffer = buffer;
  bitCount = count;
  codeWidth = width;
  nextCode = nextEntry;
  previousCode = previous;
  stringLength = length;
  firstFlag = first;
  return result;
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
