// Which processor instructions the fast paths may use, decided once per process from the
// processor's feature bits.
#ifndef PDFC_BASE_CPU_FEATURES_H
#define PDFC_BASE_CPU_FEATURES_H

namespace pdfcodecs {

bool CpuHasAesNi();
bool CpuHasShaNi();
bool CpuHasAvx2Bmi2();

}  // namespace pdfcodecs

#endif
