// jbig2dec (libjbig2dec) as the peer: the first page of an embedded stream and its globals,
// as a PDF reader built on it gets the page. For the differential tests and the benchmark.
#ifndef PDFC_TESTS_JBIG2_JBIG2DEC_PEER_H
#define PDFC_TESTS_JBIG2_JBIG2DEC_PEER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <jbig2.h>
}
// jbig2.h defines `inline` away for old C compilers.
#undef inline

namespace pdfcodecs_test {

// A page as packed rows of (width + 7) / 8 bytes, 1 = black (JBIG2 polarity).
struct PeerPage {
  bool ok = false;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rows;
};

inline void QuietJbig2dec(void*, const char*, Jbig2Severity, uint32_t) {}

inline PeerPage PeerPageOf(const Jbig2Image* image) {
  PeerPage page;
  page.ok = true;
  page.width = image->width;
  page.height = image->height;
  const size_t rowBytes = (size_t{image->width} + 7) / 8;
  page.rows.resize(rowBytes * image->height);
  for (uint32_t y = 0; y < image->height; ++y)
    std::memcpy(page.rows.data() + y * rowBytes, image->data + size_t{y} * image->stride, rowBytes);
  return page;
}

// Every page of a JBIG2 file (either organisation) or embedded stream, in order. A stream
// without any end of page has its one page completed (several pages need theirs).
inline std::vector<PeerPage> Jbig2decPages(const uint8_t* data, size_t size, bool embedded) {
  std::vector<PeerPage> pages;
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, embedded ? JBIG2_OPTIONS_EMBEDDED : (Jbig2Options)0,
                                nullptr, QuietJbig2dec, nullptr);
  if (!ctx) return pages;
  auto drain = [&] {
    while (Jbig2Image* image = jbig2_page_out(ctx)) {
      pages.push_back(PeerPageOf(image));
      jbig2_release_page(ctx, image);
    }
  };
  if (jbig2_data_in(ctx, data, size) == 0) {
    drain();
    if (pages.empty()) {
      jbig2_complete_page(ctx);
      drain();
    }
  }
  jbig2_ctx_free(ctx);
  return pages;
}

// Decodes with a global context made from `globals` when there are any.
inline PeerPage Jbig2decEmbeddedPage(const uint8_t* data, size_t size, const uint8_t* globals,
                                     size_t globalsSize) {
  PeerPage page;
  Jbig2GlobalCtx* global = nullptr;
  if (globalsSize) {
    Jbig2Ctx* g = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, QuietJbig2dec, nullptr);
    if (!g) return page;
    jbig2_data_in(g, globals, globalsSize);
    global = jbig2_make_global_ctx(g);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, global, QuietJbig2dec, nullptr);
  if (ctx) {
    jbig2_data_in(ctx, data, size);
    jbig2_complete_page(ctx);
    if (Jbig2Image* image = jbig2_page_out(ctx)) {
      page = PeerPageOf(image);
      jbig2_release_page(ctx, image);
    }
    jbig2_ctx_free(ctx);
  }
  if (global) jbig2_global_ctx_free(global);
  return page;
}

}  // namespace pdfcodecs_test

#endif
