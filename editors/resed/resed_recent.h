// The recent-files list of the main menu: nine paths, newest first when a
// file was opened, each once.
#pragma once
#include <string>

#include "editors/resed/resed_state.h"

namespace qe::resed {

constexpr size_t kRecentShown = 9;

// Files unpacked from archives stay out of the list: those under any
// "SARVINT9/TMP/ARCHIVE" and under the installation's own TMP/ARCHIVE.
bool is_archive_path(const std::string& path, const std::string& install_dir);

// Enters a path into the list (no menu work); true when the list changed.
bool recent_enter(RecentFiles& list, bool to_front, std::string path, const std::string& install_dir);

// The menu text of entry `index` (0-based): "%ld  %s".
std::string recent_menu_text(size_t index, const std::string& path);

// recent_enter, then the menu entries of the designer's form; with to_front
// the settings file is written. Returns 0.
int recent_files_add(bool to_front, const std::string& path);

}  // namespace qe::resed
