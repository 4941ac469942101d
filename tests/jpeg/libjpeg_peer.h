// libjpeg-turbo as the peer of the tests and benchmarks: its error exit as a longjmp, and a
// decompressor over bytes in memory with its header read.
#ifndef PDFC_TESTS_JPEG_LIBJPEG_PEER_H
#define PDFC_TESTS_JPEG_LIBJPEG_PEER_H

#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace libjpeg_peer {

struct ErrorExit {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

inline void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// Runs `work(info)` on a decompressor of the `size` bytes at `data`, its header read: false
// when libjpeg fails on the way. An error inside `work` lands here too, so `work` keeps
// nothing that needs destroying in its own frame.
template <typename Work>
bool Read(const uint8_t* data, size_t size, Work&& work) {
  jpeg_decompress_struct info;
  ErrorExit err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  work(info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The rows of the stream converted to `space` into `*out` (resized, not refilled), with
// `*components` the samples of a pixel: false when libjpeg fails.
inline bool DecodeRows(const uint8_t* data, size_t size, J_COLOR_SPACE space,
                       std::vector<uint8_t>* out, uint32_t* components) {
  return Read(data, size, [&](jpeg_decompress_struct& info) {
    info.out_color_space = space;
    jpeg_start_decompress(&info);
    const size_t stride = size_t{info.output_width} * info.output_components;
    out->resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = out->data() + stride * info.output_scanline;
      jpeg_read_scanlines(&info, &row, 1);
    }
    *components = static_cast<uint32_t>(info.output_components);
    jpeg_finish_decompress(&info);
  });
}

}  // namespace libjpeg_peer

#endif
