// cjpeg files and libjpeg-turbo readings for the JPEG tests.
#include "jpeg_test_files.h"

#include "libjpeg_peer.h"

#include <jpeglib.h>
#include <setjmp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace jpegtest {

namespace {

// Makes small JPEG files with cjpeg and reads them back by independent means, for tests to compare
// against. Picture builds PNM bytes, MakeJpeg turns them into a file and returns its path, and
// HuffmanTablesOf and ReadCoefficients take that path. The files go into a directory created on
// first use and kept for the life of the process; if it cannot be created, /tmp itself is used.
std::string TempDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/pdfc-jpeg-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return dir;
}

}  // namespace

// `components` must be 1 or 3, since anything but 1 is written with the P6 header, which means
// three samples a pixel. The noise is seeded from the arguments alone, so equal arguments give
// equal bytes.
std::string Picture(uint32_t width, uint32_t height, uint32_t components) {
  std::string pnm = (components == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                    std::to_string(height) + "\n255\n";
  uint32_t seed = width * 7919 + height * 104729 + components;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < components; ++c) {
        seed = seed * 1103515245 + 12345;
        int32_t v = static_cast<int32_t>((x * (3 + c) + y * (5 - c)) % 256);
        // Inverts a pattern of tiles 5 wide and 3 high, shifted by one per component.
        if (((x / 5) + (y / 3) + c) % 4 == 0) {
          v = 255 - v;  // sharp edges
        }
        // The remainder 0 to 40 less 20 gives noise of -20 to 20. The sum can leave the byte
        // range, so it is clamped: 250 + 20 becomes 255.
        v += static_cast<int32_t>((seed >> 16) % 41) - 20;
        pnm.push_back(static_cast<char>(v < 0 ? 0 : v > 255 ? 255 : v));
      }
    }
  }
  return pnm;
}

std::string MakeJpeg(const std::string& pnm, const std::string& options) {
  static int counter = 0;
  // The process id keeps names apart when several processes share /tmp, the counter within one
  // process.
  const std::string base =
      TempDir() + "/t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  const std::string in = base + ".pnm";
  const std::string out = base + ".jpg";
  {
    // The enclosing block closes the stream, so the picture is fully written before cjpeg opens
    // it.
    std::ofstream file(in, std::ios::binary);
    file.write(pnm.data(), static_cast<std::streamsize>(pnm.size()));
  }
  const std::string command = "cjpeg " + options + " -outfile " + out + " " + in;
  if (std::system(command.c_str()) != 0) {
    return "";
  }
  return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

std::vector<DhtTable> HuffmanTablesOf(const std::string& path) {
  const std::vector<uint8_t> data = ReadFile(path);
  std::vector<DhtTable> tables;
  size_t i = 2;
  while (i + 4 <= data.size() && data[i] == 0xFF) {
    const uint8_t marker = data[i + 1];
    const size_t length = size_t{data[i + 2]} << 8 | data[i + 3];
    // Entropy-coded data follows the scan header and has no length to step over, so the walk ends
    // here.
    if (marker == 0xDA) {
      break;
    }
    if (marker == 0xC4) {
      size_t p = i + 4;
      // One segment may hold several tables, each of 1 + 16 bytes plus its values. With one table
      // of 12 values the length is 2 + 17 + 12 = 31; p goes from i + 4 to i + 33, the segment's
      // end, and the loop stops.
      while (p + 17 <= i + 2 + length) {
        DhtTable table;
        table.tcth = data[p];
        size_t total = 0;
        for (int32_t l = 0; l < 16; ++l) {
          table.counts[l] = data[p + 1 + l];
          total += table.counts[l];
        }
        table.values.assign(data.begin() + p + 17, data.begin() + p + 17 + total);
        tables.push_back(table);
        p += 17 + total;
      }
    }
    i += 2 + length;
  }
  return tables;
}

// Decodes the same bytes twice with one libjpeg object: first for the coefficients, then for the
// samples.
bool ReadCoefficients(const std::string& path, bool fast, Coefficients* out) {
  const std::vector<uint8_t> data = ReadFile(path);
  return libjpeg_peer::Read(data.data(), data.size(), [&](jpeg_decompress_struct& info) {
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    out->width = info.image_width;
    out->height = info.image_height;
    out->Hmax = static_cast<uint32_t>(info.max_h_samp_factor);
    out->Vmax = static_cast<uint32_t>(info.max_v_samp_factor);
    out->components.assign(static_cast<size_t>(info.num_components), Component());
    for (int32_t c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& comp = info.comp_info[c];
      Component& mine = out->components[c];
      mine.H = static_cast<uint32_t>(comp.h_samp_factor);
      mine.V = static_cast<uint32_t>(comp.v_samp_factor);
      mine.blocksPerRow = comp.width_in_blocks;
      mine.blockRows = comp.height_in_blocks;
      for (int32_t n = 0; n < 64; ++n) {
        mine.quant[n] = comp.quant_table->quantval[n];
      }
      mine.coefficients.resize(size_t{mine.blocksPerRow} * mine.blockRows * 64);
      for (uint32_t by = 0; by < mine.blockRows; ++by) {
        JBLOCKARRAY row = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info),
                                                       arrays[c], by, 1, FALSE);
        for (uint32_t bx = 0; bx < mine.blocksPerRow; ++bx) {
          for (int32_t n = 0; n < 64; ++n) {
            // Blocks are stored row by row: with 3 blocks per row, block 1 of row 2 starts at (2 *
            // 3 + 1) * 64 = 448.
            mine.coefficients[(size_t{by} * mine.blocksPerRow + bx) * 64 + n] = row[0][bx][n];
          }
        }
      }
    }
    // Releases the coefficient arrays, so they must be copied out by now, and readies the object
    // for a second source.
    jpeg_finish_decompress(&info);

    // The same file through libjpeg's own transform, as raw component samples.
    jpeg_mem_src(&info, data.data(), data.size());
    jpeg_read_header(&info, TRUE);
    // These settings must come after jpeg_read_header, which resets them to defaults, and before
    // jpeg_start_decompress, which acts on them.
    info.raw_data_out = TRUE;
    info.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // Rounded up to whole MCU rows: with Vmax 2, a height of 16 gives 1 and 17 gives 2.
    const uint32_t mcuRows = (info.output_height + 8 * out->Vmax - 1) / (8 * out->Vmax);
    for (Component& mine : out->components) {
      // Rows are 64 samples further apart than the blocks are wide, so readers must step by
      // sampleStride.
      mine.sampleStride = mine.blocksPerRow * 8 + 64;
      mine.samples.assign(size_t{mine.sampleStride} * (mcuRows * mine.V * 8), 0);
    }
    std::vector<JSAMPROW> rows[MAX_COMPONENTS];
    JSAMPARRAY planes[MAX_COMPONENTS];
    for (uint32_t mcuRow = 0; info.output_scanline < info.output_height; ++mcuRow) {
      for (size_t c = 0; c < out->components.size(); ++c) {
        Component& mine = out->components[c];
        rows[c].resize(mine.V * 8);
        for (uint32_t r = 0; r < mine.V * 8; ++r) {
          rows[c][r] = mine.samples.data() + size_t{mine.sampleStride} * (mcuRow * mine.V * 8 + r);
        }
        planes[c] = rows[c].data();
      }
      jpeg_read_raw_data(&info, planes, out->Vmax * 8);
    }
    jpeg_finish_decompress(&info);
  });
}

}  // namespace jpegtest
