// Running qpdf in a scratch directory, reading its JSON view of an encryption dictionary,
// and writing small PDF files.
#ifndef PDFC_TESTS_SECURITY_QPDF_PEER_H
#define PDFC_TESTS_SECURITY_QPDF_PEER_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace pdfcodecs_test {

inline bool HaveQpdf() {
  return std::system("qpdf --version >/dev/null 2>&1") == 0;
}

struct CommandRun {
  int status = -1;
  std::string out;  // stdout and stderr together
};

inline CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return run;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/pdfcodecs-security-XXXXXX";
    if (mkdtemp(templ)) dir_ = templ;
  }
  ~ScratchDir() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream(Path(name), std::ios::binary) << data;
  }

 private:
  std::string dir_;
};

// The text after `"KEY": "b:` in qpdf's JSON, up to the quote; empty when absent.
inline std::string JsonBinary(const std::string& json, const std::string& key) {
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"" + key + "\": \"b:([0-9a-f]*)\""))) return m[1];
  return "";
}
inline std::string JsonInteger(const std::string& json, const std::string& key) {
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+)"))) return m[1];
  return "";
}
inline std::string JsonFirstId(const std::string& json) {
  std::smatch m;
  if (std::regex_search(json, m, std::regex("\"/ID\": \\[\\s*\"b:([0-9a-f]*)\""))) return m[1];
  return "";
}
// "Encryption key = HEX" of qpdf --show-encryption-key.
inline std::string QpdfKey(const std::string& text) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex("Encryption key = ([0-9a-f]+)"))) return m[1];
  return "";
}

// A PDF of numbered objects (bodies given in order from 1) with a cross-reference table.
inline std::string BuildPdf(const std::vector<std::string>& objects, const std::string& trailer) {
  std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\n";
  pdf += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

inline std::string StreamObject(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace pdfcodecs_test

#endif
