// `pdfcodecs info` on a JBIG (T.82) image entity: what its bi-level image header says.
#ifndef PDFC_TOOLS_JBIG_INFO_H
#define PDFC_TOOLS_JBIG_INFO_H

#include <cstdint>
#include <string>
#include <vector>

namespace pdfcodecs_tool {

// Whether `data` begins with a well-formed bi-level image header (a JBIG entity has no
// signature: the fields must hold values T.82 allows).
bool LooksLikeJbig(const std::vector<uint8_t>& data);
// Prints the header's fields of the JBIG entity in `data`, read from `name`, and whether
// `pdfcodecs jbig` decodes it; the exit status.
int PrintJbigInfo(const std::string& name, const std::vector<uint8_t>& data);

}  // namespace pdfcodecs_tool

#endif
