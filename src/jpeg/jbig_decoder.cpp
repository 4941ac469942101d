// jbig.h declares C functions without saying so.
extern "C" {
#include <jbig.h>
}

#include <cstdlib>
#include <cstring>
#include <new>

#include "jpeg/jbig_header.h"
#include "pdfcodecs/jbig.h"

namespace pdfcodecs {

namespace {

static_assert(sizeof(jbg_dec_state) <= DJBIGDecoder::kStateBytes,
              "DJBIGDecoder has no room for JBIG-KIT's decoder record");
static_assert(alignof(jbg_dec_state) <= 16, "JBIG-KIT's decoder record is over-aligned");

constexpr uint32_t kNoLimit = 0xFFFFFFFF;
// JBIG-KIT aborts the process when an allocation fails, so planes larger than any heap
// here hands out are refused, and large ones are tried first.
constexpr size_t kLargestPlanes = size_t{1} << 40;
constexpr size_t kTryFirstAbove = size_t{256} << 20;

// JBIG-KIT 2.1 keeps the error kind in the upper four bits and a detail below; the
// kinds follow 1.x's order except that 1.x put "does not continue" before "invalid" and
// "not implemented".
int32_t StatusOf(int raw) {
  switch (raw >> 4) {
    case JBG_EOK >> 4:
      return kJbigComplete;
    case JBG_EOK_INTR >> 4:
      return kJbigStoppedEarly;
    case JBG_EAGAIN >> 4:
      return kJbigNeedMore;
    case JBG_ENOMEM >> 4:
      return kJbigNoMemory;
    case JBG_EABORT >> 4:
      return kJbigAbort;
    case JBG_EMARKER >> 4:
      return kJbigBadMarker;
    case JBG_ENOCONT >> 4:
      return kJbigNoContinue;
    case JBG_EIMPL >> 4:
      return kJbigNotImplemented;
    default:
      return kJbigInvalid;
  }
}

bool PlanesCanBeMade(const JbigHeader& header) {
  const size_t bytes = JbigPlaneBytes(header);
  if (bytes > kLargestPlanes) return false;
  if (bytes <= kTryFirstAbove) return true;
  void* trial = std::malloc(bytes);
  std::free(trial);
  return trial != nullptr;
}

}  // namespace

#define PDFC_JBIG_STATE reinterpret_cast<jbg_dec_state*>(state_)

DJBIGDecoder::DJBIGDecoder() {
  Start(kNoLimit, kNoLimit, -1);
}

DJBIGDecoder::DJBIGDecoder(const DJBIGDecoder& other) {
  const auto* from = reinterpret_cast<const jbg_dec_state*>(other.state_);
  Start(static_cast<uint32_t>(from->xmax), static_cast<uint32_t>(from->ymax), from->dmax);
}

DJBIGDecoder& DJBIGDecoder::operator=(const DJBIGDecoder& other) {
  if (this == &other) return *this;
  const auto* from = reinterpret_cast<const jbg_dec_state*>(other.state_);
  const auto xmax = static_cast<uint32_t>(from->xmax);
  const auto ymax = static_cast<uint32_t>(from->ymax);
  const int32_t dmax = from->dmax;
  jbg_dec_free(PDFC_JBIG_STATE);
  Start(xmax, ymax, dmax);
  return *this;
}

DJBIGDecoder::~DJBIGDecoder() {
  jbg_dec_free(PDFC_JBIG_STATE);
}

void DJBIGDecoder::Start(uint32_t xmax, uint32_t ymax, int32_t dmax) {
  std::memset(state_, 0, sizeof(state_));
  jbg_dec_init(PDFC_JBIG_STATE);
  PDFC_JBIG_STATE->xmax = xmax;
  PDFC_JBIG_STATE->ymax = ymax;
  if (dmax >= 0) PDFC_JBIG_STATE->dmax = dmax;
  std::memset(header_, 0, sizeof(header_));
  headerLen_ = 0;
  layerReady_ = false;
  final_ = -1;
  truncated_ = false;
}

void DJBIGDecoder::SetMaxSize(uint32_t xmax, uint32_t ymax) {
  jbg_dec_maxsize(PDFC_JBIG_STATE, xmax, ymax);
}

int32_t DJBIGDecoder::Decode_in(unsigned char* data, uint32_t len, uint32_t* used) {
  uint32_t consumed = 0;
  int32_t status = kJbigNeedMore;
  if (final_ >= 0)
    status = final_;
  else if (len > 0 && data != nullptr)
    status = Feed(data, len, &consumed);
  if (used != nullptr) *used = consumed;
  return status;
}

int32_t DJBIGDecoder::Feed(unsigned char* data, uint32_t len, uint32_t* used) {
  uint32_t taken = 0;
  if (headerLen_ < kJbigHeaderBytes) {
    const int32_t status = TakeHeader(data, len, &taken);
    if (status != kJbigNeedMore || taken == len) {
      *used = taken;
      return status;
    }
  }
  size_t count = 0;
  const int raw = jbg_dec_in(PDFC_JBIG_STATE, data + taken, len - taken, &count);
  *used = taken + static_cast<uint32_t>(count);
  return Settle(StatusOf(raw));
}

// Collects the header; once whole, it is checked and handed to JBIG-KIT.
int32_t DJBIGDecoder::TakeHeader(const unsigned char* data, uint32_t len, uint32_t* taken) {
  const uint32_t want = kJbigHeaderBytes - headerLen_;
  *taken = len < want ? len : want;
  std::memcpy(header_ + headerLen_, data, *taken);
  headerLen_ += *taken;
  if (headerLen_ < kJbigHeaderBytes) return kJbigNeedMore;
  return StartEntity();
}

int32_t DJBIGDecoder::StartEntity() {
  const int32_t verdict = JbigHeaderVerdict(header_);
  if (verdict >= 0) return Refuse(verdict);
  JbigHeader header = ReadJbigHeader(header_);
  const auto xmax = static_cast<uint32_t>(PDFC_JBIG_STATE->xmax);
  const auto ymax = static_cast<uint32_t>(PDFC_JBIG_STATE->ymax);
  const int32_t layer = JbigHighestLayerWithin(header, xmax, ymax);
  if (layer < 0) return Refuse(kJbigStoppedEarly);
  if (layer < header.d) {
    // JBIG-KIT would make room for the largest layer before stopping below it, so it is
    // told of the layers within the limit only.
    if (!JbigMayEndEarly(header)) return Refuse(kJbigStoppedEarly);
    header = JbigHeaderUpTo(header, layer);
    truncated_ = true;
  }
  if (!PlanesCanBeMade(header)) return Refuse(kJbigNoMemory);
  unsigned char told[kJbigHeaderBytes];
  WriteJbigHeader(header, told);
  size_t count = 0;
  return Settle(StatusOf(jbg_dec_in(PDFC_JBIG_STATE, told, sizeof(told), &count)));
}

// Records what a status of JBIG-KIT means for the layers at hand.
int32_t DJBIGDecoder::Settle(int32_t status) {
  if (status == kJbigComplete) {
    layerReady_ = true;
    headerLen_ = 0;
    if (truncated_) return Refuse(kJbigStoppedEarly);
  } else if (status == kJbigStoppedEarly) {
    layerReady_ = true;
  } else if (status != kJbigNeedMore) {
    // JBIG-KIT's state after a failure is not fit to read more data.
    final_ = status;
  }
  return status;
}

int32_t DJBIGDecoder::Refuse(int32_t status) {
  if (status == kJbigStoppedEarly) jbg_dec_maxsize(PDFC_JBIG_STATE, kNoLimit, kNoLimit);
  final_ = status;
  return status;
}

unsigned char* DJBIGDecoder::GetImage(int32_t plane) {
  if (!layerReady_ || plane < 0 || plane >= PDFC_JBIG_STATE->planes) return nullptr;
  return jbg_dec_getimage(PDFC_JBIG_STATE, plane);
}

unsigned char** DJBIGDecoder::GetImage() {
  unsigned char* first = GetImage(0);
  if (first == nullptr) return nullptr;
  for (unsigned char** planes : PDFC_JBIG_STATE->lhp)
    if (planes != nullptr && planes[0] == first) return planes;
  return nullptr;
}

int32_t DJBIGDecoder::GetWidth() {
  if (!layerReady_) return -1;
  return static_cast<int32_t>(jbg_dec_getwidth(PDFC_JBIG_STATE));
}

int32_t DJBIGDecoder::GetHeight() {
  if (!layerReady_) return -1;
  return static_cast<int32_t>(jbg_dec_getheight(PDFC_JBIG_STATE));
}

int32_t DJBIGDecoder::GetPlanes() {
  if (headerLen_ < kJbigHeaderBytes && !layerReady_) return 0;
  return PDFC_JBIG_STATE->planes;
}

#undef PDFC_JBIG_STATE

}  // namespace pdfcodecs
