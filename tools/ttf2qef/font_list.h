// The converter's font list: the installed families and their list lines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"

namespace qe::ttf2qef {

// "ANSI", "SHIFTJIS", ...; "Unknown" for a byte without a name.
[[nodiscard]] const char* charset_name(uint8_t charset);
// "Proportional" or "Fixed", then ", Medium", ", Bold" and ", Italic" as the family is.
[[nodiscard]] std::string describe_family(const platform::FontFamily& family);
// "<face>\t<description>\t<character set>".
[[nodiscard]] std::string list_line(const platform::FontFamily& family);
// The installed families by name, vertical "@" faces left out.
[[nodiscard]] std::vector<platform::FontFamily> listed_families();

}  // namespace qe::ttf2qef
