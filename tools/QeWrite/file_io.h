// Reading and writing text files with the backup and the file's mode kept.
#ifndef QE_TOOLS_QEWRITE_FILE_IO_H
#define QE_TOOLS_QEWRITE_FILE_IO_H

#include <string>
#include <string_view>
#include <vector>

#include "tools/QeWrite/text_file.h"

namespace qe::write {

inline constexpr int kModeWriteBits = 0x222;
inline constexpr int kNewFileMode = 0x600;

// Reads the whole file in chunks; false when it cannot be opened or read.
[[nodiscard]] bool read_file(const std::string& path, std::string& bytes);

// Loads a file into `lines`; false when nothing was loaded.
[[nodiscard]] bool load_file(const std::string& path, TextFormat& format, const Asker& ask,
                             std::vector<Text>& lines);

enum class SaveOutcome { saved, not_saved, needs_new_name };

enum class SaveWhat { whole_text, block };

// Saves the lines over `path`, the old file kept as its backup. A whole text
// that did not load whole, or has no name yet, needs a new name instead.
[[nodiscard]] SaveOutcome save_file(const std::string& path, std::vector<Text>& lines, TextFormat& format,
                                    const Asker& ask, SaveWhat what = SaveWhat::whole_text);

// Number of the file selector's filter text for a caption: sources, texts, anything.
[[nodiscard]] int filter_text_number(std::string_view caption, bool data_module_mode);

// Writes bytes into a new or truncated file with `mode`; false shows dialog 4.
[[nodiscard]] bool write_file(const std::string& path, std::string_view bytes, int mode, const Asker& ask);

}  // namespace qe::write

#endif
