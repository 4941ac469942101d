// The bi-level image header (BIH) of a JBIG entity, read by us before JBIG-KIT sees it:
// the checks JBIG-KIT 1.x made itself, and the size limit, need the fields first.
#ifndef PDFCODECS_JPEG_JBIG_HEADER_H
#define PDFCODECS_JPEG_JBIG_HEADER_H

#include <cstddef>
#include <cstdint>

namespace pdfcodecs {

constexpr uint32_t kJbigHeaderBytes = 20;

struct JbigHeader {
  int32_t dl;  // lowest layer in this entity
  int32_t d;   // highest layer in this entity
  int32_t planes;
  uint32_t xd, yd;  // size of layer d
  uint32_t l0;
  uint32_t mx, my;
  uint32_t order, options;
};

constexpr uint32_t kJbigOrderHitolo = 0x08;
constexpr uint32_t kJbigOrderSeq = 0x04;
constexpr uint32_t kJbigOrderIleave = 0x02;
constexpr uint32_t kJbigOrderSmid = 0x01;
constexpr uint32_t kJbigOptionVlength = 0x20;

JbigHeader ReadJbigHeader(const unsigned char* bytes);
// Writes `header` back as the 20 bytes of a BIH.
void WriteJbigHeader(const JbigHeader& header, unsigned char* bytes);

// The status a header gets before any decoding (kJbigInvalid, kJbigNotImplemented), or
// -1 when JBIG-KIT may read it.
int32_t JbigHeaderVerdict(const unsigned char* bytes);

// ceil(size / 2^halvings): the size of a layer `halvings` below.
uint32_t JbigLayerSize(uint32_t size, int32_t halvings);

// The highest layer of the entity whose size is within xmax by ymax, or -1 when not even
// layer dl is.
int32_t JbigHighestLayerWithin(const JbigHeader& header, uint32_t xmax, uint32_t ymax);

// True when the entity may be read as one that ends below its highest layer: every byte
// of a layer comes before any byte of a higher one, and no NEWLEN (VLENGTH) gives a
// height of the highest layer that the shortened header would contradict.
bool JbigMayEndEarly(const JbigHeader& header);

// The header as it reads when the entity is taken to end at `layer`.
JbigHeader JbigHeaderUpTo(const JbigHeader& header, int32_t layer);

// Bytes JBIG-KIT reserves for the planes of the header's layers (two layers' worth, an
// upper bound), or SIZE_MAX when that does not fit.
size_t JbigPlaneBytes(const JbigHeader& header);

}  // namespace pdfcodecs

#endif
