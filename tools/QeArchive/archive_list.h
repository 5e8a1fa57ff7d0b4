// The file manager's list of files for the archiver (ArchiveList): which row
// of the archiver's list they go to, their source directory, and one line per
// file with its size, mode, date and time. Drops, the window's file selector
// and new directories all arrive in this form.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/script.h"

namespace qe {

// A row of the archiver's tree list: an archive row (entry -1) or an entry row.
struct RowRef {
  int archive = -1;
  int entry = -1;
};

// The rows as the list shows them: each archive, then its shown entries when
// the archive's entries are shown.
std::vector<RowRef> model_rows(const ScriptModel& model);

// Reads a list into the script model, from the file (list_file non-empty) or
// from list_text. The number of entries added; 0 when the text does not
// begin with "Destination:" (after an optional UTF-8 byte-order mark).
int archive_list_read(ScriptModel& model, const std::string& list_file, const std::string& list_text);

// The list the window reads in for a new directory on a row: the name alone,
// since the reader places it in the row's directory.
std::string new_directory_list(int row, const std::string& name);

// The list for one file chosen with the file selector, with its status; "" when it cannot be read.
std::string chosen_file_list(int row, const std::string& path);
// The list for several chosen files: those that cannot be read are left out.
std::string chosen_files_list(int row, const std::vector<std::string>& paths);

// The list file of the user's directory: <user directory>/TMP/ArchiveList.
std::string archive_list_path();

// Event -24: reads the list file when a script model is shown, and removes it
// in any case. The number of entries added.
int archive_list_take(ScriptModel& model, bool script_shown);

}  // namespace qe
