// Whether an LZWControl's byte hooks are its own: only then may bytes move past them in
// blocks. A subclass that overrides either sees every byte through it.
#ifndef PDFC_LZW_LZW_HOOKS_H
#define PDFC_LZW_LZW_HOOKS_H

#include "pdfcodecs/lzw.h"

namespace pdfcodecs {

// Called from LZWControl's constructor: the first call records the class's own hooks.
void NoteOwnHooks(const LZWControl* constructing);
// True when neither GetNextByte nor PutByte is overridden. Where the hooks cannot be read
// from the virtual table, only an object that is exactly an LZWControl counts.
bool HooksAreOwn(const LZWControl* control);

}  // namespace pdfcodecs

#endif
