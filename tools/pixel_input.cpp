/*
 * Works out where an image encoder's rows lie in its input and what shape they have. FindPixelRows
 * does the deciding: a PGM or PPM header gives the shape, otherwise the settings must, and then
 * the encoder's limits and the input's length are checked. FindPixelInput feeds it the first bytes
 * of a stream, ReadPixelInput the bytes already loaded, which it then cuts down to the rows.
 * InputWindow serves the rows in place by shifting positions, and FillMemoryStream puts bytes in
 * memory behind a stream.
 */
#include "pixel_input.h"

#include <algorithm>

#include "bilevel_input.h"
#include "pbm_input.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs_tool {
namespace {

using pdfcodecs::DSIO;

const KeyId kShapeKeys[] = {kKeyWidth, kKeyHeight, kKeyComponents};

// A key that is neither width nor height falls through to components, so pass just the keys of
// kShapeKeys.
uint32_t ShapeValue(const PixelRows& r, KeyId key) {
  return key == kKeyWidth ? r.width : key == kKeyHeight ? r.height : r.components;
}

// Call after LooksLikePixmap has accepted `head`: ReadPixmapHeader looks at its second byte
// without checking the size.
int32_t PixmapRows(const Settings& s, const uint8_t* head, size_t headSize, PixelRows* r,
                   std::string* why) {
  PixmapHeader h;
  if (!ReadPixmapHeader(head, headSize, &h, why)) return pdfcodecs::kErrFormat;
  *r = {h.width, h.height, h.components, h.dataOffset};
  for (const KeyId key : kShapeKeys) {
    // Settings may repeat the header but not contradict it: --width=100 on a file 120 wide is
    // kErrArgument. A setting not given is skipped, so the header decides.
    if (s.Given(key) && static_cast<uint32_t>(s.Get(key)) != ShapeValue(*r, key)) {
      *why = "--" + std::string(KeyInfo(key).name) + "=" + std::to_string(s.Get(key)) +
             " disagrees with the " + (h.components == 1 ? "PGM" : "PPM") + " header (" +
             std::to_string(ShapeValue(*r, key)) + ")";
      return pdfcodecs::kErrArgument;
    }
  }
  return pdfcodecs::kOk;
}

// Without a header there is nothing to fall back on, so the first missing key ends the search. The
// rows start at offset 0.
int32_t RawRows(const Settings& s, PixelRows* r, std::string* why) {
  for (const KeyId key : kShapeKeys) {
    if (s.Given(key)) continue;
    *why = "raw input needs --width, --height and --components (or a PGM/PPM file): --" +
           std::string(KeyInfo(key).name) + " is missing";
    return pdfcodecs::kErrArgument;
  }
  *r = {static_cast<uint32_t>(s.Get(kKeyWidth)), static_cast<uint32_t>(s.Get(kKeyHeight)),
        static_cast<uint32_t>(s.Get(kKeyComponents)), 0};
  return pdfcodecs::kOk;
}

int32_t FindPixelRows(const Settings& s, const PixelLimits& limits, const uint8_t* head,
                      size_t headSize, int64_t length, PixelRows* r, std::string* why) {
  const int32_t found =
      LooksLikePixmap(head, headSize) ? PixmapRows(s, head, headSize, r, why) : RawRows(s, r, why);
  if (pdfcodecs::Failed(found)) return found;
  if (r->components == 4 && !limits.takesCmyk) {
    *why = std::string(limits.encoder) + " takes 1 (grey) or 3 (RGB) components, not 4";
    return pdfcodecs::kErrArgument;
  }
  if (r->width > limits.maxSide || r->height > limits.maxSide) {
    *why = "the image is " + std::to_string(r->width) + " x " + std::to_string(r->height) +
           " pixels; " + limits.encoder + " takes at most " + std::to_string(limits.maxSide) +
           " a side";
    return pdfcodecs::kErrLimits;
  }
  // A header may end beyond a shorter `length`; the clamp then reports 0 bytes of rows instead of
  // a negative count. A 15-byte header before 100 x 50 pixels of 3 bytes needs a length of 15015;
  // bytes beyond that are accepted.
  const int64_t have = std::max<int64_t>(length - static_cast<int64_t>(r->offset), 0);
  if (have >= static_cast<int64_t>(r->Bytes())) return pdfcodecs::kOk;
  *why = "the input holds " + Count("bytes", have) + " of rows, fewer than " +
         Count("rows", r->height) + " of " + Count("pixels", r->width) + " x " +
         Count("bytes", r->components);
  return pdfcodecs::kErrEndOfData;
}

}  // namespace

int32_t FindPixelInput(const Settings& s, const PixelLimits& limits, DSIO* in, int64_t length,
                       int64_t start, PixelRows* rows, std::string* why) {
  std::vector<uint8_t> head;
  const int32_t r = ReadInputHead(in, length, start, &head, why);
  if (pdfcodecs::Failed(r)) return r;
  return FindPixelRows(s, limits, head.data(), head.size(), length, rows, why);
}

int32_t CheckPixelInput(const Settings& s, const PixelLimits& limits, DSIO* in, int64_t length,
                        int64_t start, std::string* why) {
  PixelRows rows;
  return FindPixelInput(s, limits, in, length, start, &rows, why);
}

// The window keeps no position of its own: it is in_'s less base_, so moving in_ elsewhere moves
// the window too. Constructing a window does not seek, so seek to 0 before the first read.
int64_t InputWindow::GetPosition() {
  const int64_t at = in_->GetPosition();
  return at < 0 ? at : at - base_;
}

// The target is worked out in window terms, then moved by base_. With base 15 and size 100,
// kSeekEnd with -10 gives 90, and in_ goes to 105. Position 100, just past the last byte, is
// allowed.
int64_t InputWindow::Seek(int32_t origin, int64_t offset) {
  int64_t at = offset;
  if (origin == pdfcodecs::kSeekCur) {
    at += GetPosition();
  } else if (origin == pdfcodecs::kSeekEnd) {
    at += size_;
  }
  if (at < 0 || at > size_) return pdfcodecs::StreamFailure(pdfcodecs::kErrArgument);
  const int64_t r = in_->Seek(pdfcodecs::kSeekSet, base_ + at);
  return r < 0 ? r : at;
}

// A read past the window's end reads nothing and tells what is left, as a stream does.
int64_t InputWindow::Read(void* buf, int32_t len) {
  const int64_t at = GetPosition();
  if (at < 0) return at;
  const int64_t left = size_ - at;
  // Without this check, bytes behind the window would pass for rows. The request is refused whole,
  // not shortened: at 95 of 100, asking for 10 fails with 5 as what is left, and in_ does not
  // move.
  if (len > left)
    return pdfcodecs::StreamFailure(pdfcodecs::kErrEndOfData, static_cast<uint32_t>(left));
  return in_->Read(buf, len);
}

int64_t InputWindow::Write(const void*, int32_t) {
  return pdfcodecs::StreamFailure(pdfcodecs::kErrUnsupported);
}

// Loads the input first and checks it afterwards, with the header search held to kMaxPbmHeader
// bytes. The text of a failure is dropped here; the caller gets the code.
int32_t ReadPixelInput(const Settings& s, const PixelLimits& limits, DSIO* in, int32_t length,
                       int64_t start, std::vector<uint8_t>* rows, PixelRows* shape) {
  int32_t r = ReadInputRange(in, start, length, rows);
  if (pdfcodecs::Failed(r)) return r;
  std::string why;
  r = FindPixelRows(s, limits, rows->data(), std::min(rows->size(), kMaxPbmHeader), length, shape,
                    &why);
  if (pdfcodecs::Failed(r)) return r;
  // FindPixelRows has made sure that `length` covers the header and Bytes(), so the erase removes
  // the header and the resize cuts off what trails the rows. The offset then becomes 0 because the
  // rows now start the vector.
  rows->erase(rows->begin(), rows->begin() + static_cast<std::ptrdiff_t>(shape->offset));
  rows->resize(shape->Bytes());
  shape->offset = 0;
  return pdfcodecs::kOk;
}

int32_t FillMemoryStream(const std::vector<uint8_t>& rows, pdfcodecs::DSizedMemoryBlock* stream) {
  const int64_t created = stream->Create(0, static_cast<uint32_t>(rows.size()));
  if (created < 0) return pdfcodecs::CodeOf(created);
  // An empty vector may have a null data(), so nothing is written for it.
  const int64_t wrote =
      rows.empty() ? 0 : stream->Write(rows.data(), static_cast<int32_t>(rows.size()));
  return wrote < 0 ? pdfcodecs::CodeOf(wrote) : pdfcodecs::kOk;
}

}  // namespace pdfcodecs_tool
