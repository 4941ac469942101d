// setjmp and longjmp of the libjpeg error exit, kept together in this one file.
#include "jpeg/jpeg_protect.h"

#include <csetjmp>
#include <cstdlib>

namespace pdfcodecs {

bool RunProtected(JPEG_Core* core, void (*step)(void*), void* arg) {
  std::jmp_buf jump;
  void* const outer = core->jumpTarget_;
  core->jumpTarget_ = &jump;
  if (setjmp(jump) != 0) {
    core->jumpTarget_ = outer;
    return false;
  }
  step(arg);
  core->jumpTarget_ = outer;
  return true;
}

void JPEG_Core::error_exit(j_common_ptr info) {
  auto* core = static_cast<JPEG_Core*>(info->client_data);
  // Every libjpeg call runs inside RunProtected; without a target there is nowhere safe
  // to go back to.
  if (core == nullptr || core->jumpTarget_ == nullptr) std::abort();
  std::longjmp(*static_cast<std::jmp_buf*>(core->jumpTarget_), 1);
}

}  // namespace pdfcodecs
