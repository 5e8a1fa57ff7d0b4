// The archiver's window: one tree list over a script model or an opened
// archive, the commands that edit, build and extract, and the dialogs they ask.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/archive_model.h"
#include "tools/QeArchive/archive_rows.h"
#include "tools/QeArchive/archiver_cli.h"

namespace qe {

// Forms and objects of the archiver's resource.
constexpr int kMainTree = 0;
constexpr int kPageSelector = 1;
constexpr int kStatusLine = 23;
constexpr int kTreeList = 82;
constexpr int kBusySelector = 83;
constexpr int kBeforeList = 84;
constexpr int kAfterList = 86;
constexpr int kOutputList = 87;
constexpr int kCommandTree = 17;
constexpr int kCommandField = 96;
constexpr int kCommandChars = 900;
constexpr int kSaveQuestion = 9;
// The row icons of the icon pool.
constexpr int kArchiveIcon = 1, kFolderIcon = 2, kFileIcon = 3, kDoneIcon = 4;
// Object bits: a command is offered while selectable; pages hide their objects.
constexpr int kSelectable = 0x1;
constexpr int kHidden = 0x100;

// Toggles what a row shows: an archive's entries, or a directory's deeper
// rows. False for a row that shows nothing more (a file, an empty directory).
bool toggle_row(ScriptModel& model, RowRef row);

// Expands every collapsed directory among `entries` of archive `archive`
// (directories inside them too), so that a shown marked directory shows all
// it holds.
void expand_directories(ScriptModel& model, int archive, const std::vector<int>& entries);

// The model an opened archive is shown in: one archive with every entry.
ScriptModel archive_view_model(const std::string& name, const ArchiveTable& table);

// The commands of one position as list 84 or 86 shows them: "%ld", a tab and
// the command; index[i] is the command's place in the model.
std::vector<std::string> command_rows(const ScriptModel& model, int position, std::vector<int>* index);

// Adds a command behind the last one of its position; it belongs to the first archive.
void add_command(ScriptModel& model, int position, const std::string& command);

// Runs the window until it is closed; `rsc` is the archiver's resource.
int archive_window(ArchiveSettings& settings, const ArchiverOptions& options, int rsc);

}  // namespace qe
