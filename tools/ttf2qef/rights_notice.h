// The rights notice of a font file, found in its raw bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::ttf2qef {

// The notice as the message box shows it: the first "Copyright" (any case) or
// run starting with the copyright sign, read as 16-bit units of either byte
// order, lines broken at a blank after 100 characters; else the bytes from a
// "copyright" anywhere; empty when there is none.
[[nodiscard]] std::string find_rights_notice(const std::vector<uint8_t>& file);

}  // namespace qe::ttf2qef
