// Reading a file or a data module into list lines.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qe {

// The lines of a text: UTF-16 with either byte-order mark, else 8-bit text.
// Nothing when the first 10,000 bytes show it is not text. A control other
// than TAB and 4 ends the text; the lines before it stay.
std::optional<std::vector<std::u16string>> read_text_lines(std::string_view bytes);
std::optional<std::vector<std::u16string>> read_text_file(const std::string& path);

// A data module's text: CR LF becomes LF; a lone CR ends the conversion and
// leaves the rest unchanged.
std::string module_text(std::string_view bytes);

}  // namespace qe
