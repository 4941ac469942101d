// Helpers of the JPEG_Core and DCT filter tests.
#include "dct_test_support.h"

#include "libjpeg_peer.h"

#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace dcttest {

using namespace pdfcodecs;

// Reads the header from at most the first 64 bytes, so a large picture is not copied into the text
// stream. Only P5 and P6 with maxval 255 pass; on false, `out` may already hold a size without
// pixels.
bool ParsePnm(const Bytes& file, Picture* out) {
  std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
  std::istringstream in(head);
  std::string magic;
  uint32_t maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  if (!in || maxval != 255) return false;
  out->components = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
  if (out->components == 0) return false;
  // tellg stands just behind the digits of maxval, and one whitespace byte parts them from the
  // pixels: P5, 2 2 and 255 on three lines give 10 + 1 = 11.
  const size_t start = static_cast<size_t>(in.tellg()) + 1;
  const size_t size = size_t{out->width} * out->height * out->components;
  if (file.size() < start + size) return false;
  out->pixels.assign(file.begin() + start, file.begin() + start + size);
  return true;
}

std::string WriteTemp(const Bytes& data, const std::string& suffix) {
  static int counter = 0;
  // The process id keeps parallel test processes apart, the counter the calls within one. The
  // caller has to remove the file.
  const std::string path =
      "/tmp/pdfc-dct-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + suffix;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Djpeg(const std::string& jpegPath, const std::string& options, Picture* out) {
  // An empty file reserves the output name; if djpeg writes nothing, ParsePnm finds no header in
  // it and the call fails.
  const std::string pnm = WriteTemp({}, ".pnm");
  const std::string command =
      "djpeg " + options + " -outfile " + pnm + " " + jpegPath + " 2>/dev/null";
  // djpeg exits with 2 after warnings (damaged data) and still writes its picture.
  const int status = std::system(command.c_str());
  // Only exit status 1 is refused here. A shell that finds no djpeg exits with 127 and gets past
  // this line, but the empty file then fails in ParsePnm.
  const bool ran = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 1;
  const bool ok = ran && ParsePnm(ReadAll(pnm), out);
  std::remove(pnm.c_str());
  return ok;
}

Bytes Stream(DSizedMemoryBlock& block) {
  return Bytes(block.GetDataPtr(), block.GetDataPtr() + block.GetSize());
}

namespace {

void Fill(DSizedMemoryBlock& block, const Bytes& bytes) {
  block.Create(0, 0);
  block.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  block.Seek(kSeekSet, 0);
}

}  // namespace

int32_t DecodeImage(const Bytes& jpeg, JPEG_COLOR_SPACE space, Bytes* out) {
  DSizedMemoryBlock in, sink;
  Fill(in, jpeg);
  // The sink is copied out below whatever the status, so a test can also look at what a failed
  // decode wrote.
  const int32_t result = DCT_DecodeImage(&sink, &in, 0, space);
  *out = Stream(sink);
  return result;
}

int32_t DcdDecode(const Bytes& jpeg, int32_t flag, Bytes* out) {
  DSizedMemoryBlock in, sink;
  Fill(in, jpeg);
  const int32_t result = DCDDecode(&sink, &in, flag);
  *out = Stream(sink);
  return result;
}

int32_t Encode(const Bytes& rows, uint32_t width, uint32_t height, bool grey, uint8_t quality,
               Bytes* out) {
  DSizedMemoryBlock in, sink;
  Fill(in, rows);
  const int32_t result = DCT_Encode(&sink, &in, width, height, grey ? 1 : 0, quality);
  *out = Stream(sink);
  return result;
}

Bytes Reversed3(Bytes pixels) {
  // Bytes that make no whole pixel stay put: of 7 bytes, 0 and 2 swap, 3 and 5 swap, and byte 6 is
  // left.
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

namespace {

using libjpeg_peer::ErrorExit;
using libjpeg_peer::OnError;

}  // namespace

Bytes LibjpegFourComponent(const Bytes& cmyk, uint32_t width, uint32_t height, bool ycck) {
  jpeg_compress_struct info;
  ErrorExit err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  unsigned char* buffer = nullptr;
  pdfcodecs::JpegMemSize size = 0;
  // error_exit must not return to libjpeg; the jump back to here releases what was made and
  // reports the failure as an empty vector.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // Needs in_color_space set first, and picks a file colour space itself, so jpeg_set_colorspace
  // has to follow it.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + size_t{info.next_scanline} * width * 4);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The buffer and size of jpeg_mem_dest are final only after jpeg_finish_compress, and the caller
  // owns the buffer, hence the copy and then the free.
  Bytes result(buffer, buffer + size);
  std::free(buffer);
  return result;
}

bool LibjpegDecode(const Bytes& jpeg, int space, Bytes* out, uint32_t* components) {
  return libjpeg_peer::DecodeRows(jpeg.data(), jpeg.size(), static_cast<J_COLOR_SPACE>(space), out,
                                  components);
}

}  // namespace dcttest
