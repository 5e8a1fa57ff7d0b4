// The archiver's command line, command-line creation and shell mode.
#include "tools/QeArchive/archiver_cli.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {
namespace {

bool ends_with(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool starts_with(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

bool is_directory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool is_archive_name(const std::string& s) { return ends_with(s, ".qez") || ends_with(s, ".qes"); }

// Step 4 of the start: the first plain argument of five characters or more,
// its upper-case extension lowered; only archives and scripts are kept.
std::string name_to_open(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.empty() || a[0] == '-' || a.size() < 5) continue;
    std::string name = a;
    if (ends_with(name, ".QEZ") || ends_with(name, ".QES"))
      for (size_t i = name.size() - 3; i < name.size(); ++i) name[i] = char(std::tolower(uint8_t(name[i])));
    return is_archive_name(name) ? name : "";
  }
  return "";
}

std::string current_directory() {
  char buffer[4096];
  return qe_getcwdA(buffer, int(sizeof buffer)) ? buffer : ".";
}

}  // namespace

ArchiverOptions archiver_parse(const std::vector<std::string>& args) {
  ArchiverOptions o;
  o.args = args;
  for (const std::string& a : args) {
    if (a == "-?") o.usage = true;
    else if (starts_with(a, "-d=")) o.base = a.substr(3), o.base_given = true;
    else if (starts_with(a, "-f=")) {
      o.create = a.substr(3);
      if (!ends_with(o.create, ".qez") && !ends_with(o.create, ".QEZ")) o.create += ".qez";
    } else if (a == "-old") o.short_header = true;
    else if (a == "-nc") o.no_compress = true;
    else if (starts_with(a, "-m=")) o.target = module_target_from_option(a.substr(3));
    else if (a == "-qe_csl") o.compress_csl = true;
    else if (a == "-s") o.shell = true;
    else if (a == "-sd") o.shell = o.shell_dialogs = true;
    else if (starts_with(a, "-ratio=")) o.expansion_bound = std::strtol(a.c_str() + 7, nullptr, 10);
    else if (!a.empty() && a[0] != '-' && is_directory(a)) o.base = a;
    else if (a.size() > 4 && ends_with(a, ".qes")) o.script = a;
  }
  if (o.create.empty() && !args.empty() && (o.script.empty() || !o.shell)) o.open_name = name_to_open(args);
  return o;
}

ArchiverMode archiver_mode(const ArchiverOptions& o) {
  if (o.usage) return ArchiverMode::usage;
  if (o.shell) return ArchiverMode::shell;
  if (!o.create.empty()) return ArchiverMode::create;
  if (!o.args.empty() && !o.compress_csl &&
      (o.args[0].size() < 5 || starts_with(o.args[0], "-f=") || !is_archive_name(o.open_name)))
    return ArchiverMode::create;
  return ArchiverMode::window;
}

std::string archiver_usage() {
  std::string u = "\n\nQeArchive [files...] -f=<output_file> [options]";
  u += std::string("\nversion                ") + kArchiverVersion;
  u += std::string("\ndate                   ") + kArchiverDate;
  u += "\nfunction:              archivate directory";
  u += "\nOptions:";
  u += "\n                       default == current directory";
  u += "\n  -m=<architecture>    make an OS-9 modul for";
  u += "\n                       68k, x86, PPC, ARMV5, SH4";
  u += "\n  -nc                  don't compress files";
  u += "\n  -s                   usage as shell program";
  u += "\n  -sd                  usage as shell program with error dialogues\n";
  return u;
}

void report_error(ArchiveSettings& s, const std::string& message) { qez::shell_error(s, message); }

void archiver_settings(ArchiveSettings& s, const ArchiverOptions& o) {
  s.shell_mode = o.shell;
  s.short_header = o.short_header;
  s.no_compress = o.no_compress;
  s.compress_csl = o.compress_csl;
  s.base_given = o.base_given;
  s.expansion_bound = o.expansion_bound;
  s.base_path = o.base.empty() ? current_directory() : o.base;
  if (s.base_path.back() != '/') s.base_path += '/';
}

int archiver_create(ArchiveSettings& s, const ArchiverOptions& o) {
  if (o.create.empty()) {
    s.interface().print("Error: no archive named (-f=)\n");
    return 1;
  }
  archive_rec rec;
  rec.name = o.create;
  ArchiveWriter w;
  w.settings = &s;
  w.archive = &rec;
  archive_header h;
  long at = 0;
  std::string full;
  const int file = archive_create(w, &h, &at, &full);
  if (file < 0) {
    report_error(s, "can't create " + o.create);
    return 1;
  }
  s.skip_file = full;
  // Entries are named below the "-d=" or current directory, not below a
  // directory argument, so that each keeps its own name.
  const std::string walk_base = o.base_given ? o.base : current_directory();
  const std::vector<std::string> all{"*"};
  auto walks = [&](ArchiveWriter* writer) {
    bool any = false;
    for (const std::string& a : o.args)
      if (!a.empty() && a[0] != '-' && !is_directory(a))
        archive_walk(s, writer, w.table, a, all, kWalkOneFile, walk_base, nullptr), any = true;
    for (const std::string& a : o.args)
      if (!a.empty() && a[0] != '-' && is_directory(a))
        archive_walk(s, writer, w.table, a, all, kWalkRecurse | kWalkOwnEntry, walk_base, nullptr), any = true;
    if (!any) {
      std::string dir = s.base_path;
      if (dir.size() > 1) dir.pop_back();
      archive_walk(s, writer, w.table, dir, all, kWalkRecurse, dir, nullptr);
    }
  };
  walks(nullptr);
  h.count = int32_t(w.table.entries.size());
  h.directory_size = int32_t(archive_directory_size(w));
  bool ok = qez::seek(s, file, at + h.header_size, 0) && archive_write_directory(w);
  w.table.clear();
  const long errors = s.errors + s.write_errors;
  s.files_added = 0;
  if (ok) walks(&w);
  ok = ok && archive_write_header_start(w, at, h) && qez::seek(s, file, at + h.header_size, 0) &&
       archive_write_directory(w);
  qe_close(file);
  s.skip_file.clear();
  if (!ok || s.errors + s.write_errors != errors) {
    report_error(s, "can't write " + full);
    return 1;
  }
  char done[64];
  std::snprintf(done, sizeof done, "QeArchive done: %ld files added\n", s.files_added);
  s.interface().print(done);
  return 0;
}

int archiver_shell(ArchiveSettings& s, const ArchiverOptions& o) {
  const std::string script = o.args.empty() ? "" : o.args[0];
  if (script.size() < 4 || !ends_with(script, ".qes")) {
    s.interface().print("Error: script not defined\n");
    return 1;
  }
  ScriptModel model;
  if (!script_open(s, script, &model)) return 1;
  if (!o.create.empty() && !model.archives.empty()) model.archives[0].name = o.create;
  const long errors = s.errors + s.write_errors;
  const BuildTotals totals = script_build(s, model, o.target);
  return totals.errors || s.errors + s.write_errors != errors ? 1 : 0;
}

}  // namespace qe
