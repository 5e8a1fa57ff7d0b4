// Archive scripts (.qes): the model of archives and commands read from a
// script, its order, the script writer, and building the archives. Also the
// directory walk that fills entry tables, and the OS-9 data-module step.
//
// A script's "cmd" lines run through /bin/sh when its archives are built (and
// only then): a script is a program, and building one from an unknown source
// runs whatever it says.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/archive.h"

namespace qe {

// Flags of archive_walk.
constexpr int kWalkRecurse = 0x01;
constexpr int kWalkPrefix = 0x02;    // files named with their directory
constexpr int kWalkOwnEntry = 0x04;  // the walked directory gets its own entry
constexpr int kWalkOneFile = 0x08;   // the directory argument is one file

// Walks a directory (or one file): matching files become entries of `table`,
// stored into the archive when `writer` is given; met subdirectories become
// directory entries (origin 1) named relative to `base`. *missing is set when
// a single file was looked up and not found. The number of files added.
int archive_walk(ArchiveSettings& settings, ArchiveWriter* writer, ArchiveTable& table, const std::string& directory,
                 const std::vector<std::string>& patterns, int flags, const std::string& base, bool* missing);

// A command line of a script: run before (0) or after (1) its archive is built.
struct cmd_rec {
  int archive = 0;
  int position = 0;
  std::string command;
  bool operator==(const cmd_rec&) const = default;
};

struct ScriptModel {
  std::vector<archive_rec> archives;
  std::vector<cmd_rec> commands;
  std::vector<cmd_rec> commands_read;  // as read, to tell whether they changed
  bool changed = false;
};

// Keyword codes of script lines.
enum ScriptCode {
  kScriptEnd = -1,
  kScriptOther = 0,
  kScriptArchive = 1,
  kScriptCopy = 2,
  kScriptRcopy = 3,
  kScriptPassword = 4,
  kScriptRomfs = 5,
  kScriptCompress = 6,
  kScriptLevel = 7,
  kScriptCmd = 8,
};

// Splits the line at *position (which moves past it) into its two arguments;
// the keyword's code.
int script_next_line(const std::string& text, size_t* position, std::string* first, std::string* second);

// State of reading one script.
struct ScriptReader {
  ArchiveSettings& settings;
  ScriptModel& model;
  int archive_index = 0;
  bool ignore_missing = false;  // the user chose to keep every missing file
  bool cancelled = false;       // the missing-file dialog was cancelled
};

// Reads the lines of one archive into `archive`; whether it got any entry.
bool script_read_archive(ScriptReader& reader, const std::string& text, size_t* position, archive_rec& archive);
// Adds the entries that one copy line names, with their destinations.
void script_add_files(ScriptReader& reader, archive_rec& archive, const std::string& root,
                      const std::string& pattern, int flags, const std::string& destination);
// Sorts the entries and inserts the directory entries of the destination tree.
void script_order(archive_rec& archive);
// Reads a script; false (reported) when it cannot be opened. The current
// directory becomes the script's.
bool script_open(ArchiveSettings& settings, const std::string& path, ScriptModel* model);
// Writes the model as a script; save_as asks for the name. The path written, or "".
std::string script_save(ArchiveSettings& settings, const std::string& path, const ScriptModel& model, bool save_as);

// Totals of a build.
struct BuildTotals {
  long archives = 0;
  long files = 0;
  long long size = 0;
  long long stored = 0;
  long errors = 0;
};

// Builds every archive of the model; a command-line module target replaces
// the archives' own. Compression follows the settings and each archive.
BuildTotals script_build(ArchiveSettings& settings, ScriptModel& model, ModuleTarget command_target);
// Runs the command lines of one archive and position through /bin/sh, their
// output line by line to the interface.
void script_run_commands(ArchiveSettings& settings, const ScriptModel& model, int archive, int position);

// The module target a script's "romfs:" word or a "-m=" word selects.
ModuleTarget module_target_from_script(const std::string& word);
ModuleTarget module_target_from_option(const std::string& word);
// The script's word of a target ("" for none).
const char* module_target_name(ModuleTarget target);
// Runs mkdatmod on the archive and puts the module in its place; false
// (reported, the archive kept) when no module came out.
bool make_data_module(ArchiveSettings& settings, const std::string& archive_path, ModuleTarget target,
                      const std::string& module_name);

}  // namespace qe
