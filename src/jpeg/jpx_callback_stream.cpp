/*
 * Bridges OpenJPEG's stream functions to the Input and Output calls of a JPEG2000 object. Each
 * stream carries a JpxCallbackPosition as its user data; reads, writes and seeks go to that
 * object's codec and move `position` along, and the skips and the relative output seeks are worked
 * out from it. An input is measured before its stream is made, because probing moves the input.
 */
#include "jpeg/jpx_callback_stream.h"

#include <climits>

#include "pdfcodecs/dsio.h"

namespace pdfcodecs {
namespace {

constexpr OPJ_SIZE_T kStreamBuffer = OPJ_J2K_STREAM_CHUNK_SIZE;
constexpr OPJ_SIZE_T kEndOfStream = static_cast<OPJ_SIZE_T>(-1);

JpxCallbackPosition* StateOf(void* user) {
  return static_cast<JpxCallbackPosition*>(user);
}

// The callbacks count in int32_t, so a longer request goes out in several pieces.
int32_t ChunkOf(OPJ_SIZE_T left) {
  return left > static_cast<OPJ_SIZE_T>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(left);
}

// Loops because a callback may give fewer bytes than asked. Bytes gathered before the end are
// returned as a short count; only a call that gathers none answers kEndOfStream.
OPJ_SIZE_T ReadInput(void* buf, OPJ_SIZE_T size, void* user) {
  JpxCallbackPosition* s = StateOf(user);
  char* at = static_cast<char*>(buf);
  OPJ_SIZE_T done = 0;
  while (done < size) {
    const int32_t ask = ChunkOf(size - done);
    const int32_t got = s->codec->Input_Read(at + done, ask);
    if (got <= 0 || got > ask) break;  // the end, or a callback answering out of range
    done += static_cast<OPJ_SIZE_T>(got);
  }
  s->position += static_cast<int64_t>(done);
  return done ? done : kEndOfStream;
}

OPJ_BOOL SeekInput(OPJ_OFF_T to, void* user) {
  JpxCallbackPosition* s = StateOf(user);
  if (to < 0 || to > INT32_MAX) return OPJ_FALSE;
  if (s->codec->Input_Seek(static_cast<int32_t>(to), kSeekSet) != 0) return OPJ_FALSE;
  s->position = to;
  return OPJ_TRUE;
}

OPJ_OFF_T SkipInput(OPJ_OFF_T by, void* user) {
  return SeekInput(StateOf(user)->position + by, user) ? by : -1;
}

OPJ_SIZE_T WriteOutput(void* buf, OPJ_SIZE_T size, void* user) {
  JpxCallbackPosition* s = StateOf(user);
  char* at = static_cast<char*>(buf);
  OPJ_SIZE_T done = 0;
  while (done < size) {
    const int32_t ask = ChunkOf(size - done);
    // A partly taken piece fails the whole write, and `position` then counts just the pieces
    // before it.
    if (s->codec->Output_Write(at + done, ask) != ask) return kEndOfStream;
    done += static_cast<OPJ_SIZE_T>(ask);
    s->position += ask;
  }
  return done;
}

// Output moves are relative: the output need not begin at its stream's start.
OPJ_BOOL SeekOutput(OPJ_OFF_T to, void* user) {
  JpxCallbackPosition* s = StateOf(user);
  // With `position` at 5000, a seek to 12 becomes a move of -4988 from the current place.
  const OPJ_OFF_T by = to - s->position;
  if (to < 0 || by < INT32_MIN || by > INT32_MAX) return OPJ_FALSE;
  if (s->codec->Output_Seek(static_cast<int32_t>(by), kSeekCur) != 0) return OPJ_FALSE;
  s->position = to;
  return OPJ_TRUE;
}

OPJ_OFF_T SkipOutput(OPJ_OFF_T by, void* user) {
  return SeekOutput(StateOf(user)->position + by, user) ? by : -1;
}

// Whether the input has a byte at `at`.
bool HasByteAt(JPEG2000& codec, int64_t at) {
  char byte;
  return codec.Input_Seek(static_cast<int32_t>(at), kSeekSet) == 0 &&
         codec.Input_Read(&byte, 1) == 1;
}

}  // namespace

int64_t MeasureJpxInput(JPEG2000& codec) {
  // Double an upper bound until a position holds no byte, then halve the gap; the length
  // lies in [lo, hi] throughout.
  int64_t lo = 0, hi = 4095;
  // No byte at hi means the length is at most hi. For 10000 bytes, 4095 and 8191 hold one and
  // 16383 does not, leaving [8192, 16383].
  while (HasByteAt(codec, hi)) {
    lo = hi + 1;
    if (hi >= INT32_MAX / 2) {
      hi = INT32_MAX;
      break;
    }
    hi = hi * 2 + 1;
  }
  while (lo < hi) {
    // Rounded up so that lo = mid always advances: for lo 7 and hi 8, rounding down would give 7
    // again and never end.
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (HasByteAt(codec, mid - 1))
      lo = mid;
    else
      hi = mid - 1;
  }
  codec.Input_Seek(0, kSeekSet);
  return lo;
}

OpjStream MakeJpxInputStream(JpxCallbackPosition* state) {
  const int64_t length = MeasureJpxInput(*state->codec);
  OpjStream stream(opj_stream_create(kStreamBuffer, OPJ_TRUE));
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), state, nullptr);
  opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(length));
  opj_stream_set_read_function(stream.get(), ReadInput);
  opj_stream_set_seek_function(stream.get(), SeekInput);
  opj_stream_set_skip_function(stream.get(), SkipInput);
  // Matches the rewind that ends MeasureJpxInput.
  state->position = 0;
  return stream;
}

OpjStream MakeJpxOutputStream(JpxCallbackPosition* state) {
  OpjStream stream(opj_stream_create(kStreamBuffer, OPJ_FALSE));
  if (!stream) return stream;
  opj_stream_set_user_data(stream.get(), state, nullptr);
  opj_stream_set_write_function(stream.get(), WriteOutput);
  opj_stream_set_seek_function(stream.get(), SeekOutput);
  opj_stream_set_skip_function(stream.get(), SkipOutput);
  state->position = 0;
  return stream;
}

}  // namespace pdfcodecs
