// Drives DSizedMemoryBlock with a script of operations read from the fuzz input and checks
// every result against a plain vector model of the same stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/memory.h"
#include "pdfcodecs/results.h"

namespace {

using pdfcodecs::DSizedMemoryBlock;

constexpr int64_t kMaxModelSize = 1 << 17;  // keeps the model, the block and each run small

// The input read as a script; reads past its end give zeros.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Tested only between operations. One that runs out of script midway still finishes, on zeros.
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() << 8 | Byte()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class Model {
 public:
  std::vector<uint8_t> bytes;
  // May lie past the end of bytes, after a far seek or a shrinking SetSize.
  int64_t position = 0;

  int64_t Size() const { return static_cast<int64_t>(bytes.size()); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Sizes are compared first, so memcmp stays within both buffers. An empty model skips it, as its
// data pointer may be null.
void CheckSame(DSizedMemoryBlock& block, const Model& model) {
  Check(block.GetSize() == model.Size());
  Check(block.GetPosition() == model.position);
  Check(model.bytes.empty() ||
        std::memcmp(block.GetDataPtr(), model.bytes.data(), model.bytes.size()) == 0);
}

void DoWrite(DSizedMemoryBlock& block, Model& model, Script& script) {
  const int32_t len = script.Word() % 3000;
  // Seeks can add up to a position far past the end, and a write there would fill the whole gap.
  // Such a write is dropped, its two length bytes already consumed.
  if (model.position + len > kMaxModelSize) return;
  if (len == 0) {  // writes nothing, wherever the position is
    Check(block.Write(nullptr, 0) == 0);
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(len));
  for (uint8_t& b : data) b = script.Byte();
  Check(block.Write(data.data(), len) == len);
  const size_t end = static_cast<size_t>(model.position + len);
  // Writing past the end zero-fills the gap: with size 10, position 15 and len 4, end is 19, bytes
  // 10 to 14 become zero and 15 to 18 take the data. A write inside the data keeps the size.
  if (end > model.bytes.size()) model.bytes.resize(end, 0);
  std::copy(data.begin(), data.end(), model.bytes.begin() + model.position);
  model.position += len;
}

void DoRead(DSizedMemoryBlock& block, Model& model, Script& script) {
  const int32_t len = script.Word() % 3000;
  // The extra byte keeps the buffer non-empty when len is 0.
  std::vector<uint8_t> got(static_cast<size_t>(len) + 1, 0xA5);
  const int64_t r = block.Read(got.data(), len);
  // Zero, not negative, when the position is past the end. With size 10, position 8 and len 5,
  // left is 2 and the read must fail, reporting those 2 bytes and leaving the position at 8.
  const int64_t left = model.position < model.Size() ? model.Size() - model.position : 0;
  if (len > left) {
    Check(r == pdfcodecs::StreamFailure(pdfcodecs::kErrEndOfData, static_cast<uint32_t>(left)));
    for (uint8_t b : got) Check(b == 0xA5);  // a short read reads nothing
    return;
  }
  Check(r == len);
  if (len == 0) return;  // the position may lie past the end, even of an empty model
  Check(std::equal(got.begin(), got.begin() + len, model.bytes.begin() + model.position));
  model.position += len;
}

void DoSeek(DSizedMemoryBlock& block, Model& model, Script& script) {
  const int32_t origin = script.Byte() % 4;  // 3 is invalid
  // Reaches from -163840 to 163835, so one seek can pass either end of the largest model.
  const int64_t offset = static_cast<int16_t>(script.Word()) * int64_t{5};
  const int64_t base = origin == 0 ? 0 : origin == 1 ? model.position : model.Size();
  const int64_t target = base + offset;
  const int64_t r = block.Seek(origin, offset);
  if (origin == 3 || target < 0) {
    Check(pdfcodecs::CodeOf(r) == pdfcodecs::kErrArgument);
    return;
  }
  Check(r == target);
  model.position = target;
}

void DoSetSize(DSizedMemoryBlock& block, Model& model, Script& script) {
  // At most 65535 * 2 = 131070, just under the cap of 131072.
  const int64_t size = script.Word() * int64_t{2};  // within kMaxModelSize
  Check(block.SetSize(size) == size);
  // The position stays put even when the data shrinks below it, and growth adds zeros.
  model.bytes.resize(static_cast<size_t>(size), 0);
}

void RunScript(Script& script) {
  DSizedMemoryBlock block;
  Model model;
  // Each round consumes at least the opcode byte, so the loop ends.
  while (!script.Done()) {
    switch (script.Byte() % 7) {
      case 0:
        DoWrite(block, model, script);
        break;
      case 1:
        DoRead(block, model, script);
        break;
      case 2:
        DoSeek(block, model, script);
        break;
      case 3:
        DoSetSize(block, model, script);
        break;
      case 4:
        Check(block.Collapse() == 0);
        break;
      case 5: {
        // The copy must match in position too. It is destroyed before the check below, which shows
        // the original survives that.
        DSizedMemoryBlock copy(block);
        CheckSame(copy, model);
        break;
      }
      case 6:
        Check(block.Create(0, script.Word()) == 0);
        model.bytes.clear();
        model.position = 0;
        break;
    }
    CheckSame(block, model);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t live = pdfcodecs::MKLiveAllocations();
  Script script(data, size);
  RunScript(script);
  // The block died when RunScript returned, so the count must be back at its starting value.
  Check(pdfcodecs::MKLiveAllocations() == live);
  return 0;
}
