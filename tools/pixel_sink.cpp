/*
 * Gathers a decoder's writes, which may split pixels anywhere, and passes whole pixels on to the
 * target in the order and colours asked for. Write fills a buffer and Flush converts it in place
 * each time it is full; Finish must be called at the end to send the remainder. The first write
 * failure is kept and refuses later writes.
 */
#include "pixel_sink.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "image_output.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::StreamFailure;

// Counted in pixels, so a full buffer ends on a pixel boundary and Flush empties it: 3-byte pixels
// give 12288 bytes.
constexpr size_t kPixelsHeld = 4096;

}  // namespace

PixelSink::PixelSink(pdfcodecs::DSIO* target, const PixelForm& form)
    : target_(target), form_(form), pixels_(kPixelsHeld * form.bytes) {}

// Bytes already held are neither sent nor recounted, hence the rule to call it before the first
// write.
void PixelSink::SetForm(const PixelForm& form) {
  form_ = form;
  pixels_.assign(kPixelsHeld * form.bytes, 0);
}

int64_t PixelSink::Write(const void* buf, int32_t len) {
  if (len < 0 || (len > 0 && !buf)) return StreamFailure(pdfcodecs::kErrArgument);
  if (failure_ != 0) return StreamFailure(failure_);
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  for (size_t left = static_cast<size_t>(len); left > 0;) {
    const size_t take = std::min(pixels_.size() - filled_, left);
    std::memcpy(pixels_.data() + filled_, p, take);
    filled_ += take;
    p += take;
    left -= take;
    if (filled_ == pixels_.size()) Flush();
  }
  accepted_ += len;
  if (failure_ != 0) return StreamFailure(failure_);
  return len;
}

int32_t PixelSink::Finish() {
  Flush();
  if (filled_ > 0 && failure_ == 0) failure_ = WriteAll(target_, pixels_.data(), filled_);
  filled_ = 0;
  return failure_;
}

// Hands on the whole pixels held; a part pixel stays for the next write.
void PixelSink::Flush() {
  const size_t count = filled_ / form_.bytes;
  const size_t whole = count * form_.bytes;
  uint8_t* p = pixels_.data();
  if (form_.reversed)
    for (size_t i = 0; i < whole; i += 3) std::swap(p[i], p[i + 2]);
  size_t out = whole;
  if (form_.shown) {
    // The result overwrites its own input, so it must not be longer than that, or it would run
    // into the part pixel behind.
    ConvertJpegPixels(form_.pixels, p, count, p);
    out = count * ColoursShown(form_.pixels);
  }
  const int32_t r = WriteAll(target_, p, out);
  if (pdfcodecs::Failed(r) && failure_ == 0) failure_ = r;
  // The part pixel sits after the input bytes (`whole`), not after the converted ones (`out`).
  // With 10 bytes of 4-byte pixels held, 8 go out and 2 move to the front.
  std::memmove(p, p + whole, filled_ - whole);
  filled_ -= whole;
}

PictureShape PixelPicture(uint32_t width, uint32_t colours, int32_t bits) {
  Settings geometry;
  geometry.Set(kKeyColors, static_cast<int32_t>(colours));
  geometry.Set(kKeyBitsPerComponent, bits);
  geometry.Set(kKeyColumns, static_cast<int32_t>(width));
  PictureShape shape;
  std::string why;
  MakeRowGeometry(geometry, &shape.geometry, &why);  // image sides keep rows within limits
  return shape;
}

}  // namespace pdfcodecs_tool
