/*
 * Produces JPEG 2000 data for tests and decodes it by independent routes, so that results can be
 * compared. OpjCompress and OpjDecompress run the command-line tools on temporary files,
 * EncodeWithOpenJpeg calls the library in process, and DecodeJpx drives J2K_Decode over memory
 * blocks. Pictures from the tools come back through ParsePnm as a Pnm, which BgrOf and BytesOf
 * flatten to bytes for comparison with decoder output. Failures show as empty Bytes or as a Pnm
 * whose width is 0, so callers check the result before using it.
 */
#include "jpx_test_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "pdfcodecs/dsio.h"
#include "pdfcodecs/jpx.h"

namespace jpxtest {
namespace {

// An unset and an empty TMPDIR both fall back to /tmp.
std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// True when the shell ran the command and it exited with 0. The tools' output is discarded, so a
// failure shows up as false and nothing else.
bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string TestDataPath(const std::string& name) {
  return std::string(PDFC_TESTDATA_DIR) + "/jpx/" + name;
}

bool HaveOpjTools() {
  return Run("command -v opj_compress") && Run("command -v opj_decompress");
}

// The process id keeps parallel test processes apart, and the counter keeps calls within one
// process apart: process 4711 gets /tmp/jpx4711_0.j2k, then /tmp/jpx4711_1.j2k. Nothing is created
// here; the caller writes and removes the file.
std::string TempPath(const std::string& extension) {
  static int counter = 0;
  return TempDir() + "/jpx" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
         extension;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream file(path, std::ios::binary);
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A file that cannot be opened reads as empty.
Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads the binary forms P5, P6 and P7. Another magic number, or fewer sample bytes than the
// header promises, gives a default Pnm, for which ok() is false.
Pnm ParsePnm(const Bytes& data) {
  Pnm p;
  std::string text(data.begin(), data.end());
  size_t at = 0;
  // Skips white space and # comments, then takes the run up to the next white space. It leaves
  // `at` on the byte that ended the token, which the step to the samples relies on, and returns an
  // empty string at the end of the data.
  auto token = [&]() {
    while (at < text.size()) {
      if (text[at] == '#') {
        while (at < text.size() && text[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
      } else {
        break;
      }
    }
    const size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
  };
  const std::string magic = token();
  if (magic == "P5" || magic == "P6") {
    p.components = magic == "P5" ? 1 : 3;
    p.width = std::stoul(token());
    p.height = std::stoul(token());
    p.maxval = std::stoul(token());
  } else if (magic == "P7") {
    // The empty token stops the loop when the data ends without ENDHDR. The value of TUPLTYPE is
    // consumed so that it is not taken for the next key.
    for (std::string key = token(); key != "ENDHDR" && !key.empty(); key = token()) {
      if (key == "WIDTH")
        p.width = std::stoul(token());
      else if (key == "HEIGHT")
        p.height = std::stoul(token());
      else if (key == "DEPTH")
        p.components = std::stoul(token());
      else if (key == "MAXVAL")
        p.maxval = std::stoul(token());
      else if (key == "TUPLTYPE")
        token();
    }
  } else {
    return Pnm();
  }
  ++at;  // the single white-space byte before the samples
  // Widening the first factor makes the whole product size_t, so large dimensions do not wrap at
  // 32 bits.
  const size_t count = size_t{p.width} * p.height * p.components;
  const size_t each = p.maxval > 255 ? 2 : 1;
  if (data.size() < at + count * each) return Pnm();
  p.samples.resize(count);
  // Samples of two bytes are stored high byte first: 0x01 0x02 becomes 258.
  for (size_t i = 0; i < count; ++i)
    p.samples[i] = each == 1 ? data[at + i] : (data[at + 2 * i] << 8 | data[at + 2 * i + 1]);
  return p;
}

Pnm ReadPnm(const std::string& path) {
  return ParsePnm(ReadFile(path));
}

Bytes OpjCompress(const std::string& pnm, const std::string& extension,
                  const std::string& options) {
  // The second character of the magic number picks the name: P5 is grey and gets .pgm, the rest
  // .ppm. The tool tells the input format by the extension.
  const std::string in = TempPath(pnm[1] == '5' ? ".pgm" : ".ppm");
  const std::string out = TempPath(extension);
  WriteFile(in, pnm);
  Bytes file;
  if (Run("opj_compress -i " + in + " -o " + out + " " + options)) file = ReadFile(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return file;
}

Pnm OpjDecompress(const Bytes& file, const std::string& extension,
                  const std::string& outExtension) {
  const std::string in = TempPath(extension);
  const std::string out = TempPath(outExtension);
  WriteFile(in, std::string(file.begin(), file.end()));
  Pnm p;
  if (Run("opj_decompress -i " + in + " -o " + out)) p = ReadPnm(out);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return p;
}

Decoded DecodeJpx(const Bytes& file, int64_t offset) {
  pdfcodecs::DSizedMemoryBlock in, out;
  in.Create(0, 0);
  // The filler puts the file at `offset`, which must not be negative, and its non-zero bytes
  // differ from the start of a JPEG 2000 file.
  const Bytes pad(static_cast<size_t>(offset), 0xAA);
  if (!pad.empty()) in.Write(pad.data(), static_cast<int32_t>(pad.size()));
  if (!file.empty()) in.Write(file.data(), static_cast<int32_t>(file.size()));
  out.Create(0, 0);
  Decoded d;
  d.result = pdfcodecs::J2K_Decode(&out, &in, &d.width, &d.height, &d.components, offset);
  const unsigned char* p = out.GetDataPtr();
  // Copied out because the block frees its memory on return.
  if (p) d.out.assign(p, p + out.GetSize());
  return d;
}

Bytes BgrOf(const Pnm& p) {
  Bytes b(p.samples.size());
  // Comparing i + 2 with the size avoids subtracting from an unsigned 0 on an empty picture.
  // Samples 10, 20, 30 become 30, 20, 10.
  for (size_t i = 0; i + 2 < p.samples.size(); i += 3) {
    b[i] = static_cast<uint8_t>(p.samples[i + 2]);
    b[i + 1] = static_cast<uint8_t>(p.samples[i + 1]);
    b[i + 2] = static_cast<uint8_t>(p.samples[i]);
  }
  return b;
}

Bytes BytesOf(const Pnm& p) {
  return Bytes(p.samples.begin(), p.samples.end());
}

}  // namespace jpxtest

#include <openjpeg.h>

namespace jpxtest {

// Here w and h count samples, not reference grid units: a 4 x 4 plane with d = 2 covers 8 x 8 of
// the picture. `d` serves both directions.
PlaneLayout Flat(uint32_t w, uint32_t h, uint32_t prec, int32_t value, uint32_t d) {
  return PlaneLayout{w, h, d, d, prec, false, std::vector<int32_t>(size_t{w} * h, value)};
}

Bytes EncodeWithOpenJpeg(const std::vector<PlaneLayout>& planes, int colorSpace, bool jp2) {
  std::vector<opj_image_cmptparm_t> parms(planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    parms[i] = opj_image_cmptparm_t{};
    parms[i].dx = planes[i].dx;
    parms[i].dy = planes[i].dy;
    parms[i].w = planes[i].w;
    parms[i].h = planes[i].h;
    parms[i].prec = planes[i].prec;
    parms[i].sgnd = planes[i].sgnd;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parms.data(),
                                        static_cast<OPJ_COLOR_SPACE>(colorSpace));
  if (!image) return {};
  // Plane 0 sets the extent of the whole picture, so `planes` must not be empty and its first
  // plane must span the full area: 8 samples with dx 2 give x1 = 16.
  image->x1 = planes[0].w * planes[0].dx;
  image->y1 = planes[0].h * planes[0].dy;
  for (size_t i = 0; i < planes.size(); ++i)
    std::copy(planes[i].samples.begin(), planes[i].samples.end(), image->comps[i].data);
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  // One resolution means no wavelet decomposition, so planes of a few samples can be encoded too.
  p.numresolution = 1;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  const std::string path = TempPath(jp2 ? ".jp2" : ".j2k");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  const bool ok = opj_setup_encoder(codec, &p, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  // Destroying the stream closes its file, so this has to come before ReadFile for all the bytes
  // to be there.
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  Bytes file;
  if (ok) file = ReadFile(path);
  std::remove(path.c_str());
  // OpenJPEG names no CMYK in the colr box it writes: put in enumerated space 12.
  if (jp2 && colorSpace == OPJ_CLRSPC_CMYK) {
    const std::string text(file.begin(), file.end());
    const size_t colr = text.find("colr");
    // After the box type come the method, precedence and approximation bytes, then the four-byte
    // colour space, high byte first, at offsets 7 to 10. Method 1 is the enumerated one, the form
    // that has this field. A failed encode leaves `file` empty and also returns here.
    if (colr == std::string::npos || colr + 11 > file.size() || file[colr + 4] != 1) return {};
    file[colr + 7] = file[colr + 8] = file[colr + 9] = 0;
    file[colr + 10] = 12;
  }
  return file;
}

}  // namespace jpxtest
