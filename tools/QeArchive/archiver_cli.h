// The archiver's command line: its options, the usage text, creation of one
// archive from files and directories, and shell mode (a script built without
// questions). The window takes whatever these leave.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/script.h"

namespace qe {

constexpr const char* kArchiverVersion = "Version 7.4.06 Rev 45";
constexpr const char* kArchiverDate = "03. 11. 2021";

struct ArchiverOptions {
  std::vector<std::string> args;  // without argv[0]
  bool usage = false;             // "-?"
  std::string base;               // "-d=" or the last existing directory
  bool base_given = false;
  std::string create;             // "-f=", with ".qez"
  bool short_header = false;
  bool no_compress = false;
  bool compress_csl = false;
  ModuleTarget target = ModuleTarget::none;
  bool shell = false;
  bool shell_dialogs = false;     // "-sd"
  long expansion_bound = 200;     // "-ratio="
  std::string script;             // an argument ending in ".qes"
  std::string open_name;          // the archive or script the window opens
};

ArchiverOptions archiver_parse(const std::vector<std::string>& args);

// What the arguments ask for.
enum class ArchiverMode { usage, shell, create, window };
ArchiverMode archiver_mode(const ArchiverOptions& o);

std::string archiver_usage();

// "Error: ", the message, ",\n     " and the system's text of the last error.
void report_error(ArchiveSettings& settings, const std::string& message);

// Creation and shell mode: the exit code (0, or 1 after any failure).
int archiver_create(ArchiveSettings& settings, const ArchiverOptions& o);
int archiver_shell(ArchiveSettings& settings, const ArchiverOptions& o);

// Settings from the options; the base directory ends in '/'.
void archiver_settings(ArchiveSettings& settings, const ArchiverOptions& o);

}  // namespace qe
