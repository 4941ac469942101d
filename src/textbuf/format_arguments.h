// The argument list of the formatted writers. Each conversion says what it takes, so a
// list other than a va_list (a fixed one, as the fuzz target uses) can hand out values of
// the right kind.
#ifndef PDFC_TEXTBUF_FORMAT_ARGUMENTS_H
#define PDFC_TEXTBUF_FORMAT_ARGUMENTS_H

#include <cstdarg>
#include <cstdint>

namespace pdfcodecs {

// What a pointer argument points at.
enum class PointerUse {
  kNarrowText,     // const char*, zero-terminated
  kWideText,       // const DWideChar*, zero-terminated
  kCountedString,  // const CountedString*
  kIntTarget,      // int32_t* of %n
  kShortTarget,    // int16_t* of %hn
  kAddress,        // any pointer, only printed
};

class FormatArguments {
 public:
  virtual int32_t NextInt() = 0;
  virtual int64_t NextInt64() = 0;
  virtual double NextDouble() = 0;
  virtual void* NextPointer(PointerUse use) = 0;

 protected:
  ~FormatArguments() = default;
};

// The arguments of a variadic call; the caller's va_list is left as it was.
class VaListArguments final : public FormatArguments {
 public:
  explicit VaListArguments(va_list args) { va_copy(args_, args); }
  VaListArguments(const VaListArguments&) = delete;
  VaListArguments& operator=(const VaListArguments&) = delete;
  ~VaListArguments() { va_end(args_); }

  int32_t NextInt() override { return va_arg(args_, int32_t); }
  int64_t NextInt64() override { return va_arg(args_, int64_t); }
  double NextDouble() override { return va_arg(args_, double); }
  void* NextPointer(PointerUse) override { return va_arg(args_, void*); }

 private:
  va_list args_;
};

}  // namespace pdfcodecs

#endif
