// Runs the pdfcodecs binary in a scratch directory and collects what it wrote.
#ifndef PDFC_TESTS_TOOL_TOOL_RUNNER_H
#define PDFC_TESTS_TOOL_TOOL_RUNNER_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace pdfcodecs_test {

using Bytes = std::vector<uint8_t>;

struct ToolRun {
  int status = -1;  // the exit status
  std::string out;
  std::string err;
};

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pdfcodecs-tool-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(templ));
    dir_ = templ;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const Bytes& data) const {
    std::ofstream f(Path(name), std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // data.bin (5000 mixed bytes), text.txt ("hello") and empty.bin, the inputs most tool
  // tests start from.
  void WriteCommonInputs() const;
  Bytes Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::stat(Path(name).c_str(), &st) == 0;
  }

  // Runs `sh -c` on `command` inside the scratch directory, where "TOOL" stands for the
  // binary; stdout and stderr are captured.
  ToolRun Shell(std::string command) const {
    for (size_t at; (at = command.find("TOOL")) != std::string::npos;)
      command.replace(at, 4, std::string("'") + PDFC_TOOL_PATH + "'");
    const std::string line = "cd '" + dir_ + "' && { " + command + " ; } >.stdout 2>.stderr";
    const int raw = std::system(line.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes out = Read(".stdout"), err = Read(".stderr");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
  }
  // The tool with `args`.
  ToolRun Tool(const std::string& args) const { return Shell("TOOL " + args); }

  // A run that fails: its exit status and a text its stderr holds.
  struct FailingRun {
    const char* args;
    int status;
    const char* says;
  };
  // Each run fails as its row says and leaves no file "out".
  void ExpectFailures(std::initializer_list<FailingRun> runs) const {
    for (const FailingRun& r : runs) {
      SCOPED_TRACE(r.args);
      const ToolRun run = Tool(r.args);
      EXPECT_EQ(r.status, run.status);
      EXPECT_NE(std::string::npos, run.err.find(r.says)) << run.err;
      EXPECT_FALSE(Exists("out"));
    }
  }

  // The peak resident kilobytes `/usr/bin/time -f %M -o NAME` wrote: its last line (a line
  // before it may tell the exit status); 0 when there is none.
  int64_t PeakKilobytes(const std::string& name) const {
    std::ifstream f(Path(name));
    std::string line, last;
    while (std::getline(f, line)) last = line;
    return std::strtoll(last.c_str(), nullptr, 10);
  }

  std::string dir_;
};

inline size_t LineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Deterministic bytes with some structure: runs, text and noise.
inline Bytes MixedBytes(size_t size, uint32_t seed = 1) {
  Bytes b;
  uint32_t s = seed;
  auto next = [&s]() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  while (b.size() < size) {
    switch (next() % 3) {
      case 0:
        b.insert(b.end(), 1 + next() % 300, static_cast<uint8_t>(next()));
        break;
      case 1:
        for (const char* t = "BT /F1 12 Tf (pdf) Tj ET "; *t; ++t) b.push_back(*t);
        break;
      default:
        for (uint32_t i = 1 + next() % 200; i > 0; --i) b.push_back(static_cast<uint8_t>(next()));
    }
  }
  b.resize(size);
  return b;
}

inline void ToolTest::WriteCommonInputs() const {
  Write("data.bin", MixedBytes(5000));
  Write("text.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
  Write("empty.bin", {});
}

}  // namespace pdfcodecs_test

#endif
