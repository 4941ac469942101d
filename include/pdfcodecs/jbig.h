// DJBIGDecoder: a push decoder of JBIG (ITU-T T.82) bi-level image entities over
// JBIG-KIT's decoder; DJbigCodec holds one.
#ifndef PDFCODECS_JBIG_H
#define PDFCODECS_JBIG_H

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"

namespace pdfcodecs {

// Status numbers of Decode_in, numbered as JBIG-KIT 1.x numbered them whatever release
// runs underneath.
constexpr int32_t kJbigComplete = 0;      // the image entity is complete
constexpr int32_t kJbigStoppedEarly = 1;  // stopped at the size limit; see Decode_in
constexpr int32_t kJbigNeedMore = 2;      // more data needed
constexpr int32_t kJbigNoMemory = 3;      // the image's planes cannot be allocated here
constexpr int32_t kJbigAbort = 4;         // an ABORT marker was found
constexpr int32_t kJbigBadMarker = 5;     // a marker JBIG does not define
constexpr int32_t kJbigNoContinue = 6;    // the entity does not continue the layers so far
constexpr int32_t kJbigInvalid = 7;       // malformed header or data
constexpr int32_t kJbigNotImplemented = 8;

class PDFC_API DJBIGDecoder : public MKAllocated {
 public:
  DJBIGDecoder();
  // A copy gets the size limits and starts fresh: decoder state is never shared, so
  // nothing is freed twice.
  DJBIGDecoder(const DJBIGDecoder& other);
  DJBIGDecoder& operator=(const DJBIGDecoder& other);
  ~DJBIGDecoder();

  // A non-zero value replaces the largest width or height a layer may have.
  void SetMaxSize(uint32_t xmax, uint32_t ymax);

  // Consumes bytes of the entity; *used (when given) receives how many. Several entities
  // carrying the next layers of one image may follow each other.
  //
  // The size limit holds for every layer, the first too: the header is checked before
  // JBIG-KIT sees it, and JBIG-KIT then makes room only for the largest layer within the
  // limit. kJbigStoppedEarly comes after the largest such layer, or before the entity
  // (no new layer is then available) when even its lowest layer is too large or when it
  // cannot end below its highest layer (planes outside the layer loop, or VLENGTH). The
  // limits then return to 0xFFFFFFFF and the decoder takes no more data of that image.
  // A failure (any status from kJbigNoMemory on) likewise ends the image: later calls
  // give the same status and consume nothing, as JBIG-KIT's state after one is not fit
  // to read more. Layers completed before stay available.
  int32_t Decode_in(unsigned char* data, uint32_t len, uint32_t* used);

  // The highest complete layer: plane `plane`, rows of (width + 7) / 8 bytes, most
  // significant bit first, 1 = black. Null before a layer is available.
  unsigned char* GetImage(int32_t plane);
  // All plane pointers of that layer; null before a layer is available.
  unsigned char** GetImage();
  // Size of that layer; -1 before a layer is available.
  int32_t GetWidth();
  int32_t GetHeight();

  // Number of planes the header announced; 0 before a header was read.
  int32_t GetPlanes();

  // Room for JBIG-KIT's decoder record (its size is checked where it is known).
  static constexpr uint32_t kStateBytes = 1536;

 private:
  void Start(uint32_t xmax, uint32_t ymax, int32_t dmax);
  int32_t Feed(unsigned char* data, uint32_t len, uint32_t* used);
  int32_t TakeHeader(const unsigned char* data, uint32_t len, uint32_t* taken);
  int32_t StartEntity();
  int32_t Settle(int32_t status);
  int32_t Refuse(int32_t status);

  alignas(16) unsigned char state_[kStateBytes];
  unsigned char header_[20];
  uint32_t headerLen_;  // bytes of the current entity's header collected so far
  bool layerReady_;     // a layer has been completed
  int32_t final_;       // the status every later call gets, or -1 while decoding goes on
  bool truncated_;      // JBIG-KIT was told of fewer layers than the entity holds
};

class PDFC_API DJbigCodec : public MKAllocated {
 public:
  DJBIGDecoder decoder;
};

}  // namespace pdfcodecs

#endif
