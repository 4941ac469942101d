// Applying records to the frame: components from the frame header, tables into their
// slots, the restart interval, and the set-up of each scan.
#include "jpeg/jfif_frame.h"

#include <cstring>

#include "jpeg/jfif_default_tables.h"
#include "jpeg/jfif_frame_header.h"
#include "jpeg/jfif_huffman_segment.h"
#include "jpeg/jfif_idct.h"
#include "jpeg/jfif_input.h"
#include "jpeg/jfif_quant_segment.h"
#include "jpeg/jfif_restart_interval.h"
#include "jpeg/jfif_scan_header.h"
#include "jpeg/jfif_segment.h"
#include "pdfcodecs/results.h"

namespace pdfcodecs {

namespace {
// Where `table` lies among the tables of `segments`: the record's index and the table's.
template <class Record, class Table>
bool Locate(const JfifArray<DJFIFSegment*>& segments, JfifSegmentKind kind, const Table* table,
            uint32_t* segment, uint32_t* index) {
  for (uint32_t s = 0; s < segments.size(); ++s) {
    // Only records of the wanted kind may be cast to Record, so the test on kind has to come
    // before the cast.
    if (segments[s]->kind != kind) continue;
    const auto& tables = static_cast<const Record*>(segments[s])->tables;
    // A table is found by its address, not its contents, so two tables with equal bytes in
    // different records stay distinct.
    if (table >= tables.begin() && table < tables.end()) {
      *segment = s;
      *index = static_cast<uint32_t>(table - tables.begin());
      return true;
    }
  }
  return false;
}

// The table of `to` at the place `table` has in `from`; null when it has none there.
template <class Record, class Table>
const Table* Remap(const Table* table, JfifSegmentKind kind, const JfifArray<DJFIFSegment*>& from,
                   const JfifArray<DJFIFSegment*>& to) {
  uint32_t s = 0, i = 0;
  // The order of the tests matters: s and i mean something only once Locate has succeeded. The
  // index i is not checked against the new record, so `to` must hold copies of the records of
  // `from`, in the same order.
  if (!table || !Locate<Record>(from, kind, table, &s, &i) || s >= to.size()) return nullptr;
  return &static_cast<const Record*>(to[s])->tables[i];
}
}  // namespace

DJFIFFrame::~DJFIFFrame() {
  DeleteComponents();
}

void DJFIFFrame::DeleteComponents() {
  // The array holds plain pointers that this frame owns, so each component is deleted before Clear
  // drops the pointers.
  for (DJFIFComponent* c : components) delete c;
  components.Clear();
}

void DJFIFFrame::Reset() {
  DeleteComponents();
  scratch.Clear();
  Hmax = 1;
  Vmax = 1;
  precision = 0;
  width = 0;
  height = 0;
  progressive = false;
  buffered = false;
  idsChanged = false;
  working.Reset();
  linear = false;
  scan.Release();
  std::memset(quantSlots, 0, sizeof quantSlots);
  std::memset(defaultQuantSlots, 0, sizeof defaultQuantSlots);
  for (JfifHuffmanTable& t : acTables) t.Clear();
  for (JfifHuffmanTable& t : dcTables) t.Clear();
}

int32_t DJFIFFrame::Apply(const DJFIFSegment& record) {
  // The kind alone decides the cast, so a record's kind must match its class.
  switch (record.kind) {
    case JfifSegmentKind::kFrameHeader:
      return ApplyFrameHeader(static_cast<const DJFIFFrameHeader&>(record));
    case JfifSegmentKind::kHuffmanTables:
      return ApplyHuffmanTables(static_cast<const DJFIFHuffmanSegment&>(record));
    case JfifSegmentKind::kQuantTables:
      ApplyQuantTables(static_cast<const DJFIFQuantSegment&>(record));
      return kDone;
    case JfifSegmentKind::kRestartInterval:
      scan.restartInterval = static_cast<const DJFIFRestartInterval&>(record).Ri;
      // This resets the scan's restart state only. Unlike the frame's own ResetRestart, it leaves
      // the components' DC predictions as they are.
      scan.ResetRestart();
      return kDone;
    case JfifSegmentKind::kScanHeader:
      return ApplyScanHeader(static_cast<const DJFIFScanHeader&>(record));
    case JfifSegmentKind::kOther:
      // A restart interval does not carry over from one image to the next, whereas the table slots
      // are left filled.
      if (record.marker == kMarkerSOI) scan.restartInterval = 0;
      return kDone;
    default:
      return kDone;
  }
}

int32_t DJFIFFrame::ApplyFrameHeader(const DJFIFFrameHeader& sof) {
  precision = sof.P;
  width = sof.X;
  height = sof.Y;
  progressive = sof.progressive();
  buffered = false;
  // The spare block begins each frame empty, as its nonzero bits say.
  std::memset(spareBlock, 0, sizeof spareBlock);
  spareNonzero = 0;
  spareDc = 0;
  idsChanged = sof.idsRenumbered;
  scan.Restart(nullptr);
  // Component objects left from an earlier frame are reused: surplus ones go here, lacking ones
  // are added below, and the loop over sof.Nf then sets up each of them.
  while (components.size() > sof.Nf) {
    delete components.back();
    components.Resize(components.size() - 1);
  }
  while (components.size() < sof.Nf) {
    DJFIFComponent* c = new DJFIFComponent();
    if (!c) return kErrNoMemory;
    if (!components.Push(c)) {
      // A component that was not pushed has no owner yet, so it must be deleted here.
      delete c;
      return kErrNoMemory;
    }
  }
  // The largest factors of this frame: a frame before it in the stream does not count.
  Hmax = 1;
  Vmax = 1;
  for (uint32_t i = 0; i < sof.Nf; ++i) {
    DJFIFComponent& c = *components[i];
    c.FreeCoefficients();
    c.H = sof.H(i);
    c.V = sof.V(i);
    // Tested before the clamp, which would hide the change. With idsChanged set, a sequential scan
    // picks its components by position.
    if (c.H > kJfifMaxSampling || c.V > kJfifMaxSampling) idsChanged = true;
    if (c.H > kJfifMaxSampling) c.H = kJfifMaxSampling;
    if (c.V > kJfifMaxSampling) c.V = kJfifMaxSampling;
    c.identifier = sof.components[i].id;
    c.quantSelector = sof.components[i].quant;
    if (c.H == 0 || c.V == 0) return kErrJpegUnsupported;
    if (c.H > Hmax) Hmax = c.H;
    if (c.V > Vmax) Vmax = c.V;
  }
  // Replication upsamples by whole ratios only.
  for (DJFIFComponent* c : components) {
    // This needs a loop of its own because Hmax and Vmax are final only after every component has
    // been read. Factors 2 and 1 give the ratio 2, while 3 and 2 would need 1.5 and the frame is
    // refused.
    uint32_t ratio = 0;
    if (Failed(JfifSamplingRatio(Hmax, c->H, &ratio)) ||
        Failed(JfifSamplingRatio(Vmax, c->V, &ratio)))
      return kErrJpegUnsupported;
  }
  // A sequential frame gets no buffers yet: only its scan headers show whether it needs them.
  if (!progressive) return kDone;
  if (sof.Nf == 1) {
    // A scan of one component has one block per MCU whatever its sampling factors say, so the
    // factors are set to 1. At width 20 that gives 3 blocks a row, where a factor of 2 would give
    // 2 MCUs and 4 blocks.
    components[0]->H = components[0]->V = 1;
    Hmax = Vmax = 1;
  }
  return AllocateCoefficientBuffers();
}

int32_t DJFIFFrame::AllocateCoefficientBuffers() {
  // Sizes are rounded up to whole MCUs. For 100 by 50 pixels with Hmax = Vmax = 2 there are 7 MCUs
  // a row and 4 rows: a 2x2 component gets 112 blocks, 14 to a row, and a 1x1 component 28 blocks,
  // 7 to a row.
  const uint32_t mcusPerRow = JfifCeilDiv(width, 8u * Hmax);
  const uint32_t mcuRows = JfifCeilDiv(height, 8u * Vmax);
  uint64_t total = 0;
  for (const DJFIFComponent* c : components)
    total +=
        uint64_t{c->H} * c->V * mcusPerRow * mcuRows * kJfifBlockSize * sizeof(JfifCoefficient);
  // The sum over all components is tested before the first allocation, so a frame over the limit
  // allocates nothing.
  if (total > kJfifMaxCoefficientBytes) return kErrNoMemory;
  for (DJFIFComponent* c : components) {
    const int32_t r =
        c->AllocateCoefficients(uint64_t{c->H} * c->V * mcusPerRow * mcuRows, c->H * mcusPerRow);
    if (Failed(r)) return r;
  }
  return kDone;
}

int32_t DJFIFFrame::ApplyHuffmanTables(const DJFIFHuffmanSegment& dht) {
  for (const JfifHuffmanTableData& t : dht.tables) {
    // A table without values leaves whatever the slot held before.
    if (!t.hasValues) continue;
    // A code set that does not build (over-subscribed, empty) leaves the slot absent.
    (t.isAC() ? acTables : dcTables)[t.slot()].Build(t.counts, t.values, t.valueCount);
  }
  return kDone;
}

void DJFIFFrame::ApplyQuantTables(const DJFIFQuantSegment& dqt) {
  for (const JfifQuantTableData& t : dqt.tables) {
    quantSlots[t.slot()] = &t;
    // A slot never holds both a stream table and a default one.
    defaultQuantSlots[t.slot()] = nullptr;
  }
}

void DJFIFFrame::ComputeMultipliers() {
  for (uint32_t i = 0; i < componentCount(); ++i) {
    DJFIFComponent& c = *components[i];
    // A selector beyond the slots falls back to slot 0 for the first component and slot 1 for the
    // others, which keeps the indexing below in range.
    if (c.quantSelector >= kJfifTableSlots) c.quantSelector = i == 0 ? 0 : 1;
    const uint32_t slot = c.quantSelector;
    // The default goes by component index, but the first component to find the slot empty decides
    // for all that share it. If components 0 and 1 both select an empty slot 0, both use the
    // luminance table.
    if (!quantSlots[slot] && !defaultQuantSlots[slot])
      defaultQuantSlots[slot] = i == 0 ? kJfifDefaultLumaQuant : kJfifDefaultChromaQuant;
    if (const JfifQuantTableData* q = quantSlots[slot])
      JfifMultipliersFromZigzag(q->data, q->is16Bit(), c.multipliers);
    else
      JfifMultipliersFromNatural(defaultQuantSlots[slot], c.multipliers);
  }
}

int32_t DJFIFFrame::ApplyScanHeader(const DJFIFScanHeader& sos) {
  // Run at every scan header, so a quantisation table that arrives between two scans counts for
  // the later one.
  ComputeMultipliers();
  if (!scratch.Resize(componentCount() * kJfifBlockSize)) return kErrNoMemory;
  scan.Restart(&sos);
  for (uint32_t j = 0; j < sos.Ns; ++j) {
    // A renumbered sequential frame matches its scan components by position.
    const uint8_t selector = !progressive && idsChanged && j < componentCount()
                                 ? components[j]->identifier
                                 : sos.components[j].selector;
    for (uint32_t i = 0; i < componentCount(); ++i) {
      DJFIFComponent& c = *components[i];
      if (c.identifier != selector) continue;
      c.dcSlot = sos.components[j].Td();
      c.acSlot = sos.components[j].Ta();
      // Only DC has a default here. A missing AC table stays without codes, and c.ac points to it
      // all the same.
      if (!dcTables[c.dcSlot].HasTable())
        dcTables[c.dcSlot].Build(kJfifDefaultDcCounts, kJfifDefaultDcValues, 2);
      c.dc = &dcTables[c.dcSlot];
      c.ac = &acTables[c.acSlot];
      c.block = j < componentCount() ? scratch.data() + j * kJfifBlockSize : spareBlock;
      c.blockState = kJfifBlockStart;
      c.dcPrediction = 0;
      c.k = 0;
      scan.componentIndex[scan.componentCount++] = static_cast<uint8_t>(i);
    }
  }
  // This test reads scan.componentIndex, so it must follow the loop that fills it.
  if (!progressive && !InterleavesAll()) {
    // Scans of some components each: the whole frame is kept until its end.
    if (!buffered) {
      // Buffers are allocated at the first such scan only, because the later scans of the frame
      // have to add to the same coefficients.
      buffered = true;
      const int32_t r = AllocateCoefficientBuffers();
      if (Failed(r)) return r;
    }
  }
  return kDone;
}

bool DJFIFFrame::InterleavesAll() const {
  if (scan.componentCount != componentCount()) return false;
  // The count alone would accept a component listed twice. With three components, indices 0, 1, 1
  // give the bits 3 instead of 7, so the scan does not count as complete.
  uint64_t seen = 0;
  for (uint32_t j = 0; j < scan.componentCount; ++j) seen |= uint64_t{1} << scan.componentIndex[j];
  return seen == (componentCount() == 64 ? ~uint64_t{0} : (uint64_t{1} << componentCount()) - 1);
}

void DJFIFFrame::StartScan(DJFIFInput& input) {
  for (DJFIFComponent* c : components) c->input = &input;
  ResetRestart();
}

void DJFIFFrame::ResetRestart() {
  for (DJFIFComponent* c : components) {
    c->dcPrediction = 0;
    c->progressiveDcPrediction = 0;
  }
  scan.ResetRestart();
}

bool DJFIFFrame::CopyFrom(const DJFIFFrame& other, const JfifArray<DJFIFSegment*>& otherSegments,
                          const JfifArray<DJFIFSegment*>& segments) {
  Reset();
  for (const DJFIFComponent* from : other.components) {
    DJFIFComponent* c = new DJFIFComponent();
    if (!c || !components.Push(c)) {
      delete c;
      return false;
    }
    // The component is already in the list, so on failure the frame still owns it.
    if (!c->CopyFrom(*from)) return false;
  }
  if (!scratch.CopyFrom(other.scratch)) return false;
  std::memcpy(spareBlock, other.spareBlock, sizeof spareBlock);
  spareNonzero = other.spareNonzero;
  spareDc = other.spareDc;
  for (uint32_t i = 0; i < components.size(); ++i) {
    DJFIFComponent& c = *components[i];
    const DJFIFComponent& from = *other.components[i];
    // A block pointer leads into the scratch blocks, the component's own coefficients or the spare
    // block. The copy takes the same offset in its own storage, so 64 coefficients into the other
    // scratch becomes 64 into this one. Null is not translated.
    const JfifCoefficient* block = from.block;
    if (block >= other.scratch.begin() && block < other.scratch.end())
      c.block = scratch.data() + (block - other.scratch.begin());
    else if (from.coefficients && block >= from.coefficients &&
             block < from.coefficients + uint64_t{from.blockCount} * kJfifBlockSize)
      c.block = c.coefficients + (block - from.coefficients);
    else if (block)
      c.block = spareBlock;
    // The other frame's input belongs to another decoder. StartScan binds components to an input.
    c.input = nullptr;
  }
  Hmax = other.Hmax;
  Vmax = other.Vmax;
  precision = other.precision;
  width = other.width;
  height = other.height;
  progressive = other.progressive;
  idsChanged = other.idsChanged;
  if (!scan.CopyFrom(other.scan)) return false;
  // The writers transform with this frame's multipliers.
  for (JfifBlockWriter& w : scan.writers)
    w.multipliers = w.component < componentCount() ? components[w.component]->multipliers : nullptr;
  working = other.working;
  linear = other.linear;
  buffered = other.buffered;
  scan.header = nullptr;
  if (other.scan.header) {
    // The scan header is found again by its position in the list, and stays null when no record
    // matches.
    for (uint32_t s = 0; s < otherSegments.size() && s < segments.size(); ++s)
      if (otherSegments[s] == other.scan.header)
        scan.header = static_cast<const DJFIFScanHeader*>(segments[s]);
  }
  for (uint32_t i = 0; i < kJfifTableSlots; ++i) {
    quantSlots[i] = Remap<DJFIFQuantSegment>(other.quantSlots[i], JfifSegmentKind::kQuantTables,
                                             otherSegments, segments);
    // Default tables are constants shared by all frames, so the pointer itself can be copied.
    defaultQuantSlots[i] = other.defaultQuantSlots[i];
    acTables[i] = other.acTables[i];
    dcTables[i] = other.dcTables[i];
  }
  for (DJFIFComponent* c : components) {
    // Here the old pointer only tells whether a table was bound. The slot number then picks this
    // frame's own table, so the tables must be copied first.
    c->dc = c->dc ? &dcTables[c->dcSlot] : nullptr;
    c->ac = c->ac ? &acTables[c->acSlot] : nullptr;
  }
  return true;
}

}  // namespace pdfcodecs
