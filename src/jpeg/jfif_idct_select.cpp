// Choosing the inverse DCT for this processor.
#include "jpeg/jfif_idct.h"

namespace pdfcodecs {

JfifIdctFunction JfifSelectIdct() {
  return JfifIdctPortable;
}

}  // namespace pdfcodecs
