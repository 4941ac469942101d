// Fill_FormatParameters: typed parameter descriptions flattened into one block whose
// pointers all point into itself. The block is packed (no padding), so everything in it is
// written with memcpy.
#include <cstring>

#include "pdfcodecs/raster.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {
namespace {

constexpr uint64_t kMaxBlock = INT32_MAX;  // the size must fit the 32-bit result
constexpr uint32_t kMaxNesting = 64;       // groups inside groups; also stops cycles
constexpr uint64_t kRecord = sizeof(FormatParameter);
constexpr uint64_t kPointer = sizeof(void*);
constexpr size_t kListCount = sizeof(uint32_t);

size_t Units(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Bytes of a copied string; a null one is copied as an empty string.
uint64_t StringBytes(const char16_t* s) {
  return s ? (Units(s) + 1) * sizeof(char16_t) : sizeof(char16_t);
}

// Bytes of a fixed-size element of a type, or 0 for the types with a layout of their own.
uint64_t ElementBytes(uint32_t type) {
  switch (type) {
    case kParamBytes:
    case kParamBlob:
      return 1;
    case kParamUInt16:
      return 2;
    case kParamUInt32:
      return 4;
    case kParamUInt64:
    case kParamUInt64Ref32:
      return 8;
    case kParamUInt128Ref64:
      return 16;
    default:
      return 0;
  }
}

// The separate value Current points at in types 6 and 7.
uint64_t CurrentValueBytes(uint32_t type) {
  return type == kParamUInt64Ref32 ? 4 : type == kParamUInt128Ref64 ? 8 : 0;
}

// Adds up the block size, giving up once it passes kMaxBlock or nesting passes kMaxNesting.
class Measure {
 public:
  // The size of a list of `count` records: its count field, the records and their parts.
  bool List(const FormatParameter* params, uint32_t count, uint32_t depth) {
    if (depth > kMaxNesting) return false;
    if (!Add(kListCount)) return false;
    if (!params) return true;
    if (!Add(count * kRecord)) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (!Parameter(params[i], depth)) return false;
    return true;
  }
  uint64_t size() const { return size_; }

 private:
  bool Add(uint64_t n) {
    size_ += n;
    return size_ <= kMaxBlock;
  }

  bool Parameter(const FormatParameter& p, uint32_t depth) {
    if (p.Name && !Add(StringBytes(p.Name))) return false;
    if (const uint64_t each = ElementBytes(p.Type))
      return Add(p.Count * each + (p.Current ? CurrentValueBytes(p.Type) : 0));
    if (!p.Data) return true;
    switch (p.Type) {
      case kParamStrings: {
        if (!Add(p.Count * kPointer)) return false;
        char16_t* const* strings = static_cast<char16_t* const*>(p.Data);
        for (uint32_t i = 0; i < p.Count; ++i)
          if (!Add(StringBytes(strings[i]))) return false;
        return true;
      }
      case kParamLabels: {
        if (!Add(p.Count * sizeof(FormatParameterLabel))) return false;
        const auto* labels = static_cast<const FormatParameterLabel*>(p.Data);
        for (uint32_t i = 0; i < p.Count; ++i)
          if (!Add(StringBytes(labels[i].Label))) return false;
        return true;
      }
      case kParamGroups:
        return Groups(static_cast<const FormatParameterGroup*>(p.Data), p.Count, depth);
      case kParamNamedGroups:
        return Groups(static_cast<const FormatParameterNamedGroup*>(p.Data), p.Count, depth);
      default:
        return true;
    }
  }

  template <class Group>
  bool Groups(const Group* groups, uint32_t count, uint32_t depth) {
    if (!Add(count * sizeof(Group))) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (!Add(NameBytes(groups[i])) || !List(groups[i].Params, groups[i].Count, depth + 1))
        return false;
    return true;
  }
  static uint64_t NameBytes(const FormatParameterGroup&) { return 0; }
  static uint64_t NameBytes(const FormatParameterNamedGroup& g) { return StringBytes(g.Name); }

  uint64_t size_ = 0;
};

// Lays the records and their parts out in a buffer that Measure has found large enough.
class Flatten {
 public:
  explicit Flatten(uint8_t* base) : base_(base) {}

  // `count` records at the write position, then their names and data after them; returns
  // where the records went.
  FormatParameter* Records(const FormatParameter* params, uint32_t count) {
    uint8_t* const at = Reserve(count * kRecord);
    for (uint32_t i = 0; i < count; ++i) {
      FormatParameter p = params[i];
      if (p.Name) p.Name = String(p.Name);
      if (p.Data && p.Type >= kParamBytes && p.Type <= kParamBlob) Data(&p);
      std::memcpy(at + i * kRecord, &p, sizeof p);
    }
    return reinterpret_cast<FormatParameter*>(at);
  }

 private:
  uint8_t* Reserve(uint64_t n) {
    uint8_t* at = base_ + w_;
    w_ += static_cast<size_t>(n);
    return at;
  }

  uint8_t* Copy(const void* from, uint64_t n) {
    uint8_t* at = Reserve(n);
    if (n) std::memcpy(at, from, static_cast<size_t>(n));
    return at;
  }

  char16_t* String(const char16_t* s) {
    static const char16_t kEmpty[1] = {0};
    if (!s) s = kEmpty;
    return reinterpret_cast<char16_t*>(Copy(s, StringBytes(s)));
  }

  template <class T>
  static void Store(uint8_t* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
  }

  // Current at the same distance from the new Data as it was from the old.
  static void Rebase(FormatParameter* p, const void* oldData) {
    if (!p->Current) return;
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(p->Current) - reinterpret_cast<uintptr_t>(oldData);
    p->Current = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p->Data) + offset);
  }

  void Data(FormatParameter* p) {
    const void* const old = p->Data;
    if (const uint64_t each = ElementBytes(p->Type)) {
      p->Data = Copy(old, p->Count * each);
      if (const uint64_t separate = CurrentValueBytes(p->Type)) {
        if (p->Current) p->Current = Copy(p->Current, separate);
      } else {
        Rebase(p, old);
      }
      return;
    }
    switch (p->Type) {
      case kParamStrings:
        p->Data = Strings(static_cast<char16_t* const*>(old), p->Count);
        return;  // Current stays as it was
      case kParamLabels:
        p->Data = Labels(static_cast<const FormatParameterLabel*>(old), p->Count);
        break;
      case kParamGroups:
        p->Data = Groups(static_cast<const FormatParameterGroup*>(old), p->Count);
        break;
      case kParamNamedGroups:
        p->Data = Groups(static_cast<const FormatParameterNamedGroup*>(old), p->Count);
        break;
    }
    Rebase(p, old);
  }

  uint8_t* Strings(char16_t* const* strings, uint32_t count) {
    uint8_t* const slots = Reserve(count * kPointer);
    for (uint32_t i = 0; i < count; ++i) Store(slots + i * kPointer, String(strings[i]));
    return slots;
  }

  uint8_t* Labels(const FormatParameterLabel* labels, uint32_t count) {
    uint8_t* const pairs = Reserve(count * sizeof(FormatParameterLabel));
    for (uint32_t i = 0; i < count; ++i) {
      FormatParameterLabel pair = labels[i];
      pair.Label = String(pair.Label);
      Store(pairs + i * sizeof pair, pair);
    }
    return pairs;
  }

  // Groups of nested records (types 9 and 10): the array, then each group's name (type 10)
  // and records in order.
  template <class Group>
  uint8_t* Groups(const Group* groups, uint32_t count) {
    uint8_t* const array = Reserve(count * sizeof(Group));
    for (uint32_t i = 0; i < count; ++i) {
      Group g = groups[i];
      CopyName(&g);
      g.Params = g.Params ? Records(g.Params, g.Count) : nullptr;
      Store(array + i * sizeof g, g);
    }
    return array;
  }
  void CopyName(FormatParameterGroup*) {}
  void CopyName(FormatParameterNamedGroup* g) { g->Name = String(g->Name); }

  uint8_t* base_;
  size_t w_ = 0;
};

}  // namespace

int32_t Fill_FormatParameters(FormatParameterList* list, const FormatParameter* params,
                              uint32_t count, uint32_t bufSize) {
  Measure measure;
  if (!measure.List(params, count, 0)) return kErrLimits;
  const uint64_t need = measure.size();
  if (list && bufSize >= need) {
    uint8_t* const block = list->block;
    const uint32_t written = params ? count : 0;
    std::memcpy(block, &written, sizeof written);
    if (params) Flatten(block + kListCount).Records(params, count);
  }
  return static_cast<int32_t>(need);
}

}  // namespace pdfcodecs
