// The PDF syntax writer: raw bytes and text, formatted text whose real numbers follow the
// PDF number rule, literal and hexadecimal strings, all written straight to a stream.
#ifndef PDFCODECS_TEXTBUF_H
#define PDFCODECS_TEXTBUF_H

#include <cstdarg>
#include <cstdint>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/export.h"
#include "pdfcodecs/frame.h"
#include "pdfcodecs/kestrune.h"

namespace pdfcodecs {

// A wide character of the formatted writers (%C, %S, %lc, %ls, %wZ ...): one UTF-16 code
// unit, as PDF text strings and the counted records hold them. Converted to Windows-1252,
// with '?' for characters it lacks.
using DWideChar = char16_t;

// The counted string record of %Z: `length` is in bytes (for a wide record, twice the
// character count); `buffer` holds narrow characters, or DWideChar ones with %wZ.
struct CountedString {
  uint16_t length;
  uint16_t capacity;
  const void* buffer;
};

// Writers return 0 or the result code of the first failing stream operation, after which
// nothing more is written. Writef and WritefV return the number of characters instead.
//
// Formatted text follows printf with these particulars: integers are 32-bit unless "I64"
// is given ("l" and "ll" select wide characters and strings, not 64-bit integers); %p
// takes a pointer and prints 2 * sizeof(void*) uppercase hexadecimal digits; %e, %E, %f,
// %g and %G write the double by the PDF number rule (at most 3 significant fraction digits,
// values limited to -32768..32767, truncated, never rounded); a letter that is no
// conversion is written as an ordinary character. %n stores the count so far (skipped for
// a null pointer). A buffer without a stream fails every write with kErrArgument.
class PDFC_API DBuffer : public MKAllocated {
 public:
  DBuffer(DSIO* stream = nullptr, int32_t ownsStream = 1);
  // A copy writes to the same stream but never owns it, so the stream is deleted once.
  DBuffer(const DBuffer& other);
  DBuffer& operator=(const DBuffer& other);
  virtual ~DBuffer();

  int32_t Write(const unsigned char* data, uint32_t len);
  // A negative `len` writes the whole C string (nothing for a null `text`).
  int32_t Write(const char* text, int32_t len);
  // `count` copies of `c`, in pieces of at most 64 bytes.
  int32_t Write(char c, uint32_t count);
  int32_t WriteLn(const char* text, int32_t len);
  int32_t WriteLn(const unsigned char* data, uint32_t len);
  int32_t WR_newline();

  int32_t Writef(const char* fmt, ...);
  int32_t WritefV(const char* fmt, va_list args);
  // Formatted text and a line feed; 0 on success.
  int32_t WritefLn(const char* fmt, ...);
  int32_t WritefLnV(const char* fmt, va_list args);

  // A PDF literal string: LF, FF and CR as \n \f \r; ( ) \ escaped; with `octalEscapes`,
  // bytes below 0x20 and above 0x7F as \ooo. The closing parenthesis follows only a
  // complete string.
  int32_t QuoteString(const char* text, int32_t len, int32_t withParens, int32_t octalEscapes);

  // Two uppercase hexadecimal digits per byte (WriteHexR: last byte first), built in a work
  // area of 2 * len bytes; kErrNoMemory when it cannot be had.
  int32_t WriteHex(const unsigned char* data, uint32_t len);
  int32_t WriteHexR(const unsigned char* data, uint32_t len);
  int32_t WriteHexWord(uint16_t value);
  int32_t WriteHexDWord(uint32_t value);
  int32_t QuoteHexString(unsigned char* data, uint32_t len, int32_t withBrackets);
  // "FEFF" and "00XX" per byte of `text`: UTF-16BE in hexadecimal, without brackets.
  int32_t WriteAsUnicode(const char* text);

  // Position and size, 0 when they cannot be read and 0xFFFFFFFF above it.
  uint32_t GetPos();
  uint32_t GetTotalSize();
  // Seeks to min(pos, size), or to 0 when the size cannot be read.
  int32_t SetPos(uint32_t pos);
  // Grows the stream so that `n` bytes fit after the position.
  int32_t EnsureSize(uint32_t n);
  int32_t Collapse();
  // Appends this stream's bytes before its position to `other`'s stream.
  int32_t CopyTo(DBuffer* other);
  // Not supported: always kErrUnsupported.
  int32_t Free();

  DSIO* stream;
  int32_t ownsStream;
  DString label;  // carried along with the buffer; no writer uses it

 private:
  void ReleaseStream();
};

// A DBuffer over a growable memory block of its own.
class PDFC_API DMemBuffer : public DBuffer {
 public:
  // A failure to reserve `initialSize` bytes is not reported: the block grows as written.
  DMemBuffer(uint32_t initialSize = 65536);
  // Copies are deep: each writes to its own block.
  DMemBuffer(const DMemBuffer& other);
  DMemBuffer& operator=(const DMemBuffer& other);
  ~DMemBuffer() override;

  // The bytes written so far (GetTotalSize of them); null before any memory was had.
  unsigned char* GetBuffer();

  DSizedMemoryBlock block;
};

}  // namespace pdfcodecs

#endif
