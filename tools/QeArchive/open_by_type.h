// Opening an archive entry with the program for its type: the entry is
// extracted without its path into the user's TMP/ARCHIVE, then the program
// starts with that file.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/archive.h"

namespace qe {

// The command line that opens `name` in `directory`: a program of the type
// table, QeDesign for a design file, else QeWrite. "" for a name or
// directory that would add arguments of its own (a double quote).
std::string open_command(const std::string& directory, const std::string& name, int32_t size);

// <user directory>/TMP/ARCHIVE, made with TMP when missing; "" when it cannot be.
std::string open_directory();

// Extracts entries[index] (for a ".rsc" file its ".txt", ".def" and ".hin"
// first) and starts its program. The started program's number, 0, or -1 when
// nothing was started.
int open_by_type(ArchiveSettings& settings, const std::string& archive_path, const std::string& directory,
                 const std::vector<archive_entry>& entries, int index);

}  // namespace qe
