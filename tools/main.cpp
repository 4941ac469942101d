#include <cstdio>
#include <cstring>

#include "pdfcodecs/pdfcodecs.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pdfcodecs %s\n", pdfcodecs::PdfcodecsVersion());
    return 0;
  }
  std::fprintf(stderr, "usage: pdfcodecs COMMAND ...\n");
  return 2;
}
