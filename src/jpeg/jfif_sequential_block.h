// The sequential block decoder: one block of one component, DC difference then AC run/size
// pairs, resumable at every step through the component's block state.
#ifndef PDFC_JPEG_JFIF_SEQUENTIAL_BLOCK_H
#define PDFC_JPEG_JFIF_SEQUENTIAL_BLOCK_H

#include <cstdint>

namespace pdfcodecs {

class DJFIFComponent;

// Decodes the component's block into c.block (natural order): kDone, kNeedInput, or
// kScanStepMcu when a marker ends the data first.
int32_t JfifDecodeSequentialBlock(DJFIFComponent& c);

}  // namespace pdfcodecs

#endif
