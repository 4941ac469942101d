// JBIG entities written by JBIG-KIT's pbmtojbg for the tests, and jbgtopbm's own decode
// of them, as the differential peer.
#ifndef PDFC_TESTS_JPEG_JBIG_TEST_FILES_H
#define PDFC_TESTS_JPEG_JBIG_TEST_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/jbig.h"

namespace jbigtest {

struct Bilevel {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rows;  // (width + 7) / 8 bytes a row, 1 = black
};

bool HavePeer();
// A page with text-like strokes, noise and blank bands, so that every coding tool works.
Bilevel Page(uint32_t width, uint32_t height, uint32_t seed);
std::string WritePbm(const Bilevel& image, const std::string& name);
// Reads a P4 file; false when it is not one.
bool ReadPbm(const std::string& path, Bilevel* image);
std::vector<uint8_t> ReadFile(const std::string& path);
// Runs pbmtojbg with `options` on the PBM; the entity, empty on failure.
std::vector<uint8_t> Encode(const std::string& pbm, const std::string& options);
// jbgtopbm's decode of an entity (false when it fails).
bool PeerDecode(const std::vector<uint8_t>& entity, Bilevel* image);

struct Decoded {
  int32_t status = -1;
  uint32_t used = 0;  // bytes consumed in all
  Bilevel image;      // of plane 0; empty before a layer
};
// Feeds the entity in pieces of `piece` bytes (0: at once) until a status other than
// "more data" comes back.
Decoded Decode(const std::vector<uint8_t>& entity, uint32_t piece, uint32_t xmax = 0,
               uint32_t ymax = 0);
// Reads the decoder's current layer of plane `plane`.
Bilevel LayerOf(pdfcodecs::DJBIGDecoder& decoder, int32_t plane = 0);

// A BIH with the given fields, for header tests.
std::vector<uint8_t> Header(uint8_t dl, uint8_t d, uint8_t planes, uint32_t xd, uint32_t yd,
                            uint32_t l0, uint8_t mx = 0, uint8_t my = 0, uint8_t order = 0,
                            uint8_t options = 0);

std::string TempDir();

}  // namespace jbigtest

#endif
