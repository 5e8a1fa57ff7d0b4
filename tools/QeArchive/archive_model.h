// Edits of the archiver's model behind its window: renaming and deleting
// rows of a script, the save question's test, commands reordered by a drag,
// and the extraction of marked entries of an opened archive.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/QeArchive/archive_list.h"

namespace qe {

// Renames an archive row (the archive's name), a directory entry (its last
// path element, and the prefix of every entry below it) or a file entry (its
// destination name). False for a name that is empty, holds '/' or is "." or "..".
bool rename_row(ScriptModel& model, RowRef row, const std::string& name);

// Deletes an archive with its entries and commands, or an entry (a directory
// with every entry below it).
void delete_row(ScriptModel& model, RowRef row);

// The save question is asked when the model or its commands changed.
bool needs_saving(const ScriptModel& model);

// A command list (position 0: before building, 1: after) dragged into a new
// order: order[i] is the list row that now stands at row i. Each command
// keeps its archive.
void reorder_commands(ScriptModel& model, int position, const std::vector<int>& order);

// Line-end choices of the extraction dialog.
enum class LineEnd { cr = 0, lf = 1, crlf = 2 };

// The line end a destination starts with: LF for a local directory, the
// remote system's for a remote device ("host>path").
LineEnd destination_line_end(const std::string& destination);

// The extraction flags of the dialog's switches.
int extraction_flags(bool keep_paths, bool overwrite, bool convert, LineEnd line_end);

// The entries a set of marked entries stands for, in table order: none
// marked, or the archive row (-1), means all; a directory marks every entry below it.
std::vector<int> marked_entries(const ArchiveTable& table, const std::vector<int>& marked);

// The directory the marked entries have in common, cut at a '/'.
std::string common_prefix(const ArchiveTable& table, const std::vector<int>& marked);

// Whether the dialog starts with paths kept: everything, a directory, or
// entries of different directories are marked.
bool keep_paths_at_start(const ArchiveTable& table, const std::vector<int>& marked);

struct ExtractionResult {
  int written = 0;
  bool stopped = false;
};

// Extracts the entries (from marked_entries) in table order. "Overwrite all"
// stops the questions for the rest; a cancel stops. written_entry is told of
// every written file.
ExtractionResult extract_entries(ArchiveSettings& settings, const std::string& archive_path, const ArchiveTable& table,
                                 const std::vector<int>& entries, const std::string& destination,
                                 const std::string& prefix, int flags,
                                 const std::function<void(int)>& written_entry = {});

}  // namespace qe
