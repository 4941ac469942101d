/*
 * Keeps heap copies of the default JPEG tables, each built on first request and then shared by
 * every caller. The getters go through CreateOnce, which settles races with an atomic slot instead
 * of a lock. Callers borrow the pointer and must not free it. The release functions empty the
 * slots and free the blocks, so they may run only when no borrowed pointer is still in use.
 */
#include "frame/process_tables.h"

#include <atomic>
#include <cstring>

#include "pdfcodecs/memory.h"

namespace pdfcodecs {
namespace {

constexpr uint8_t kLuminanceK1[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                      58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                      22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                      77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                      103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};

constexpr uint8_t kChrominanceK2[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

constexpr uint8_t kDcValues[2] = {0, 1};

std::atomic<uint8_t*> g_quant[2];
std::atomic<uint8_t*> g_dcValues;
bool g_dcReleaseRegistered = false;

// Creates the slot's table once; a thread that loses the race frees its copy.
const uint8_t* CreateOnce(std::atomic<uint8_t*>& slot, const uint8_t* data, size_t size) {
  // The acquire pairs with the release in the exchange below, so a thread that sees the pointer
  // also sees the copied bytes.
  uint8_t* table = slot.load(std::memory_order_acquire);
  if (table) return table;
  uint8_t* made = static_cast<uint8_t*>(MKallocI(size, kMKDefaultPool));
  if (!made) return nullptr;
  std::memcpy(made, data, size);
  // On failure the exchange puts the winner's pointer into `table`, which is returned below. The
  // strong form matters: a spurious failure would leave `table` null.
  if (slot.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return made;
  MKfree(made);
  return table;
}

void Release(std::atomic<uint8_t*>& slot) {
  MKfree(slot.exchange(nullptr));
}

}  // namespace

const uint8_t* JfifDefaultQuantTable(int which) {
  if (which == kJfifQuantLuminance) return CreateOnce(g_quant[0], kLuminanceK1, 64);
  if (which == kJfifQuantChrominance) return CreateOnce(g_quant[1], kChrominanceK2, 64);
  return nullptr;
}

const uint8_t* JfifDefaultDcValues() {
  return CreateOnce(g_dcValues, kDcValues, 2);
}

void RegisterJfifDcTableRelease() {
  g_dcReleaseRegistered = true;
}

void ClearJfifQuantTables() {
  g_quant[0].store(nullptr);
  g_quant[1].store(nullptr);
}

void ReleaseJfifQuantTables() {
  Release(g_quant[0]);
  Release(g_quant[1]);
}

void ReleaseJfifDcTable() {
  // Without a prior registration the slot is left as it is.
  if (g_dcReleaseRegistered) Release(g_dcValues);
  g_dcReleaseRegistered = false;
}

}  // namespace pdfcodecs
