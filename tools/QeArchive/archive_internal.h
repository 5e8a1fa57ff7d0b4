// Helpers shared by the writer, the reader and the extraction.
#pragma once

#include <string>

#include "tools/QeArchive/archive.h"

namespace qe::qez {

constexpr int kPiece = 32 * 1024;

// Shell mode's form of an error: "Error: ", the text, ",\n     ", the system's
// error text and a line end.
void shell_error(ArchiveSettings& settings, const std::string& text);

// Seeks; a failure is reported as "qe_lseek(%d,%d,%d) failed".
[[nodiscard]] bool seek(ArchiveSettings& settings, int file, long offset, int whence);
void seek_failed(ArchiveSettings& settings, int file, long offset, int whence);

// Makes every missing directory of the path's directory part; false (with the
// failing directory) when one cannot be made.
bool make_parent_directories(const std::string& path, std::string* failed);

// The last element of a path ('/' and '\' both separate).
std::string last_element(const std::string& path);

}  // namespace qe::qez
