// Texts held in shared-memory data modules: 16-bit with a leading 0xFEFF, or
// 8-bit, lines joined by "\n", zero-terminated. Nothing is read or written
// past the module's registered size.
#ifndef QE_TOOLS_QEWRITE_DATA_MODULE_H
#define QE_TOOLS_QEWRITE_DATA_MODULE_H

#include <string>
#include <vector>

#include "tools/QeWrite/text_file.h"

namespace qe::write {

// The text of a module's memory, read no further than `size` bytes.
[[nodiscard]] std::string module_text_bytes(const void* view, size_t size);
// The bytes a module receives, terminator included.
[[nodiscard]] std::string module_bytes(const std::vector<Text>& lines, const TextFormat& format);

// Loads module `name`; false when it is missing or empty.
[[nodiscard]] bool load_module(const std::string& name, TextFormat& format, const Asker& ask,
                               std::vector<Text>& lines);
// Writes the lines into module `name`: dialog 4 with the name when it is
// missing or the text does not fit (nothing is written then).
[[nodiscard]] bool save_module(const std::string& name, const std::vector<Text>& lines, const TextFormat& format,
                               const Asker& ask);

}  // namespace qe::write

#endif
