// zlib driven directly, as the peer the Flate tests compare with.
#ifndef PDFC_TESTS_FILTERS_ZLIB_PEER_H
#define PDFC_TESTS_FILTERS_ZLIB_PEER_H

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/streams.h"

namespace pdfcodecs_test {

inline Bytes ZlibCompress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(Z_OK,
            compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level));
  out.resize(size);
  return out;
}

// zlib's uncompress of data known to be `size` bytes; empty when zlib refuses it.
inline Bytes ZlibUncompress(const Bytes& packed, size_t size) {
  Bytes out(size);
  uLongf got = static_cast<uLongf>(size);
  if (uncompress(out.data(), &got, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      got != size)
    return {};
  return out;
}

}  // namespace pdfcodecs_test

#endif
