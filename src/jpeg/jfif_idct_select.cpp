// Choosing the inverse DCT for this processor.
#include "base/cpu_features.h"
#include "jpeg/jfif_idct.h"

namespace pdfcodecs {

JfifIdctFunction JfifSelectIdct() {
#if defined(__x86_64__) || defined(__i386__)
  if (CpuHasAvx2Bmi2()) return JfifIdctAvx2;
#endif
  return JfifIdctPortable;
}

}  // namespace pdfcodecs
