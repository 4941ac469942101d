#include "lzw/lzw_hooks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace pdfcodecs {
namespace {

// The functions an object's byte hooks resolve to, read from its virtual table. Every
// compiler of this platform follows the Itanium C++ ABI: a pointer to a virtual member
// holds 1 + the byte offset of its slot. Empty when a pointer is not of that form.
struct HookSlots {
  const void* getNextByte = nullptr;
  const void* putByte = nullptr;

  bool known() const { return getNextByte && putByte; }
  bool operator==(const HookSlots& o) const {
    return getNextByte == o.getNextByte && putByte == o.putByte;
  }
};

template <class Member>
const void* VirtualSlot(const LZW_base* object, Member member) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } image;
  static_assert(sizeof image == sizeof member, "member pointers of two words");
  std::memcpy(&image, &member, sizeof image);
  if ((image.ptr & 1) == 0 || image.adj != 0) return nullptr;
  const char* vtable;
  std::memcpy(&vtable, object, sizeof vtable);
  const void* slot;
  std::memcpy(&slot, vtable + (image.ptr - 1), sizeof slot);
  return slot;
}

HookSlots HookSlotsOf(const LZW_base* object) {
  return {VirtualSlot(object, &LZW_base::GetNextByte), VirtualSlot(object, &LZW_base::PutByte)};
}

// LZWControl's own hooks, taken once from the first object under construction there, when
// its virtual table is still LZWControl's whatever the object's final type.
const HookSlots& OwnHookSlots(const LZW_base* constructing) {
  static const HookSlots slots = HookSlotsOf(constructing);
  return slots;
}

}  // namespace

void NoteOwnHooks(const LZWControl* constructing) {
  OwnHookSlots(constructing);
}

bool HooksAreOwn(const LZWControl* control) {
  const HookSlots& own = OwnHookSlots(control);
  if (own.known()) return HookSlotsOf(control) == own;
  return typeid(*control) == typeid(LZWControl);
}

}  // namespace pdfcodecs
