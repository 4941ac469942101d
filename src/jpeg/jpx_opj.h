// Owners of OpenJPEG's codec, stream and image objects, so every path releases them, and the
// event handlers that keep OpenJPEG quiet.
#ifndef PDFC_JPEG_JPX_OPJ_H
#define PDFC_JPEG_JPX_OPJ_H

#include <openjpeg.h>

#include <memory>

namespace pdfcodecs {

struct OpjCodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct OpjStreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct OpjImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

using OpjCodec = std::unique_ptr<opj_codec_t, OpjCodecFree>;
using OpjStream = std::unique_ptr<opj_stream_t, OpjStreamFree>;
using OpjImage = std::unique_ptr<opj_image_t, OpjImageFree>;

// OpenJPEG reports through these; the result codes carry the meaning, so they say nothing.
inline void OpjSilence(opj_codec_t* codec) {
  opj_msg_callback quiet = [](const char*, void*) {};
  opj_set_info_handler(codec, quiet, nullptr);
  opj_set_warning_handler(codec, quiet, nullptr);
  opj_set_error_handler(codec, quiet, nullptr);
}

}  // namespace pdfcodecs

#endif
