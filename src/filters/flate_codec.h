// The pump codecs of the Flate filter functions: a DZip driven by RunChunkPump.
#ifndef PDFC_FILTERS_FLATE_CODEC_H
#define PDFC_FILTERS_FLATE_CODEC_H

#include <cstddef>
#include <cstdint>

#include "frame/chunk_pump.h"
#include "pdfcodecs/dzip.h"

namespace pdfcodecs {

// The zlib format with a 32 KB window, header and trailer.
constexpr int32_t kZlibWindowBits = 15;
constexpr int32_t kDeflateMemLevel = 9;

// Shared by both directions: the DZip, its output area and the last zlib result. zlib is
// set up when the first output area arrives, that is once the work block exists.
class FlateCodecBase {
 public:
  FlateCodecBase();
  virtual ~FlateCodecBase() = default;
  FlateCodecBase(const FlateCodecBase&) = delete;
  FlateCodecBase& operator=(const FlateCodecBase&) = delete;
  void SetOutput(uint8_t* area, size_t cap);
  size_t OutputFilled() const { return capacity_ - zip_.GetAvailOut(); }
  int32_t LastZlibResult() const { return last_; }

 protected:
  void GiveInput(const uint8_t* data, size_t len);
  // Runs zlib until it wants input (while `moreInput`), has filled the area, or returns
  // anything but Z_OK (then kFinished; the caller sorts out what that result means).
  PumpStep Run(bool moreInput);
  virtual void Start() = 0;
  // A failed allocation inside zlib fails the run as such, whatever result zlib then gives
  // (Z_MEM_ERROR, or Z_STREAM_ERROR after a failed set-up).
  int32_t FailureOr(int32_t code) const { return outOfMemory_ ? kErrNoMemory : code; }

  DZip zip_;
  int32_t flush_ = Z_NO_FLUSH;
  int32_t last_ = Z_OK;

 private:
  // zlib allocates through this, so that a failure is seen here.
  static voidpf NoticedAlloc(voidpf codec, uInt items, uInt size);

  bool outOfMemory_ = false;
  bool started_ = false;
  size_t capacity_ = 0;
};

// Decoding: Z_FINISH only once every owed byte has gone in and zlib wants more. A zlib
// error ends the run after writing what was decoded (also when zlib ran out of memory, which
// fails the run); a positive result (stream end, or a
// dictionary the data asks for) ends it cleanly.
class InflateCodec : public FlateCodecBase {
 public:
  void SetInput(const uint8_t* data, size_t len, bool last);
  PumpStep Step();
  EndAction InputEnded();
  bool FlushOnFailure() const { return true; }
  // Damage after some output is a warning; with nothing written it is an error.
  int32_t FailureCode(int64_t written) const {
    return FailureOr(written > 0 ? kWarnDamaged : kErrDamaged);
  }
  int32_t EndFailureCode() const { return FailureOr(kErrDamaged); }

 private:
  void Start() override;
  bool inputOpen_ = true;
};

// Encoding: Z_FINISH goes with the last chunk read. A zlib error drops the unwritten rest.
class DeflateCodec : public FlateCodecBase {
 public:
  explicit DeflateCodec(int32_t level) : level_(level) {}
  void SetInput(const uint8_t* data, size_t len, bool last);
  PumpStep Step();
  EndAction InputEnded();
  bool FlushOnFailure() const { return false; }
  int32_t FailureCode(int64_t /*written*/) const {
    return FailureOr(last_ < 0 ? kErrDamaged : kOk);
  }
  int32_t EndFailureCode() const { return FailureOr(kErrDamaged); }

 private:
  void Start() override;
  const int32_t level_;
  bool lastChunk_ = false;
};

}  // namespace pdfcodecs

#endif
