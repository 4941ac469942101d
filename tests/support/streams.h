// Streams and helpers for the tests.
#ifndef PDFC_TESTS_SUPPORT_STREAMS_H
#define PDFC_TESTS_SUPPORT_STREAMS_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
inline std::string ToString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// A memory stream holding `data`, positioned at 0.
inline void Fill(pdfcodecs::DSizedMemoryBlock& block, const Bytes& data) {
  block.Create(0, 0);
  if (!data.empty()) block.Write(data.data(), static_cast<int32_t>(data.size()));
  block.Seek(pdfcodecs::kSeekSet, 0);
}

inline Bytes Contents(pdfcodecs::DSizedMemoryBlock& block) {
  const unsigned char* p = block.GetDataPtr();
  return p ? Bytes(p, p + block.GetSize()) : Bytes();
}

// One stream call as the code under test made it.
struct StreamEvent {
  char op;  // 's' seek, 'r' read, 'w' write
  int64_t size;
  bool failed;
};

// A stream that fails chosen operations with a chosen code, counting the calls; reads
// come from `data`, writes go to `written`. With a journal it adds every call to it, so
// one journal shared by an input and an output keeps the order of reads and writes.
class FailingStream : public pdfcodecs::DSIO {
 public:
  explicit FailingStream(Bytes data = {}) : data_(std::move(data)) {}
  FailingStream(std::vector<StreamEvent>* journal, Bytes data)
      : journal_(journal), data_(std::move(data)) {}

  int32_t failCode = pdfcodecs::kErrStreamIO;
  int64_t failSeek = -1;     // fail the Seek call with this index (0 = first)
  int64_t failReadAt = -1;   // fail the Read call with this index
  int64_t failWriteAt = -1;  // fail the Write call with this index
  int64_t seeks = 0, reads = 0, writes = 0;
  Bytes written;

  int64_t GetPosition() override { return pos_; }
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }
  int64_t Seek(int32_t, int64_t offset) override {
    if (seeks++ == failSeek) return Log('s', 0, pdfcodecs::StreamFailure(failCode));
    pos_ = offset;
    return Log('s', 0, pos_);
  }
  int64_t Read(void* buf, int32_t len) override {
    if (reads++ == failReadAt) return Log('r', len, pdfcodecs::StreamFailure(failCode));
    const int64_t left = static_cast<int64_t>(data_.size()) - pos_;
    if (len > left)
      return Log('r', len,
                 pdfcodecs::StreamFailure(pdfcodecs::kErrEndOfData,
                                          static_cast<uint32_t>(left < 0 ? 0 : left)));
    std::copy(data_.begin() + pos_, data_.begin() + pos_ + len, static_cast<uint8_t*>(buf));
    pos_ += len;
    return Log('r', len, len);
  }
  int64_t Write(const void* buf, int32_t len) override {
    if (writes++ == failWriteAt) return Log('w', len, pdfcodecs::StreamFailure(failCode));
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    written.insert(written.end(), p, p + len);
    return Log('w', len, len);
  }

 private:
  int64_t Log(char op, int64_t size, int64_t result) {
    if (journal_) journal_->push_back({op, size, result < 0});
    return result;
  }

  std::vector<StreamEvent>* journal_ = nullptr;
  Bytes data_;
  int64_t pos_ = 0;
};

inline std::string TestDataPath(const std::string& rel) {
  return std::string(PDFC_TESTDATA_DIR) + "/" + rel;
}

// The bytes of a test-data file; false when the file is absent.
inline bool ReadTestData(const std::string& rel, Bytes* out) {
  std::ifstream f(TestDataPath(rel), std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace pdfcodecs_test

#endif
