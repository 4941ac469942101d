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

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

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

std::string TempPath(const std::string& extension) {
  static int counter = 0;
  return TempDir() + "/jpx" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
         extension;
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream file(path, std::ios::binary);
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Pnm ParsePnm(const Bytes& data) {
  Pnm p;
  std::string text(data.begin(), data.end());
  size_t at = 0;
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
  const size_t count = size_t{p.width} * p.height * p.components;
  const size_t each = p.maxval > 255 ? 2 : 1;
  if (data.size() < at + count * each) return Pnm();
  p.samples.resize(count);
  for (size_t i = 0; i < count; ++i)
    p.samples[i] = each == 1 ? data[at + i] : (data[at + 2 * i] << 8 | data[at + 2 * i + 1]);
  return p;
}

Pnm ReadPnm(const std::string& path) {
  return ParsePnm(ReadFile(path));
}

Bytes OpjCompress(const std::string& pnm, const std::string& extension,
                  const std::string& options) {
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
  const Bytes pad(static_cast<size_t>(offset), 0xAA);
  if (!pad.empty()) in.Write(pad.data(), static_cast<int32_t>(pad.size()));
  if (!file.empty()) in.Write(file.data(), static_cast<int32_t>(file.size()));
  out.Create(0, 0);
  Decoded d;
  d.result = pdfcodecs::J2K_Decode(&out, &in, &d.width, &d.height, &d.components, offset);
  const unsigned char* p = out.GetDataPtr();
  if (p) d.out.assign(p, p + out.GetSize());
  return d;
}

Bytes BgrOf(const Pnm& p) {
  Bytes b(p.samples.size());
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
