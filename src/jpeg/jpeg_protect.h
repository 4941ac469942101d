// The one place where libjpeg's error exit lands. libjpeg reports a fatal error by calling
// the error manager's error_exit, which must not return; ours jumps back to the frame
// RunProtected set up, so the error never unwinds through libjpeg's C frames as an exception.
#ifndef PDFC_JPEG_JPEG_PROTECT_H
#define PDFC_JPEG_JPEG_PROTECT_H

#include "pdfcodecs/jpeg_core.h"

namespace pdfcodecs {

// Runs step(arg); false when libjpeg left it through the error exit. The step and whatever
// it calls up to the libjpeg call that fails must hold no object with a destructor: the jump
// skips those frames without running them. Everything libjpeg owns stays in its pools and
// goes with jpeg_destroy.
bool RunProtected(JPEG_Core* core, void (*step)(void*), void* arg);

}  // namespace pdfcodecs

#endif
