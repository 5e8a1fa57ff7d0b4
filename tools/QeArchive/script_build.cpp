// Building the archives of a script model, and running its command lines.
#include <cstdio>
#include <string>

#include "library/files/files.h"
#include "platform/spawn.h"
#include "tools/QeArchive/archive_internal.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

bool is_directory(const archive_entry& e) { return e.mode & kModeDirectory; }

// The name of a file inside the archive: its destination name, else (a copy
// line that named only its first entry) the source's own name.
std::string archive_name(const archive_entry& e) {
  if (e.dest_name && *e.dest_name && std::string(e.dest_name) != ".") return e.dest_name;
  return qez::last_element(e.path ? e.path : "");
}

// Sizes and modes are read again: the sources may have changed since reading.
void refresh(archive_entry& e) {
  int32_t size = 0;
  int mode = 0;
  if (qe_getstatA(e.path, &size, &mode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0) {
    e.size = size;
    e.mode = mode;
  }
}

// Writes one archive; false when it was not made. *cancel ends the whole build.
bool build_archive(ArchiveSettings& s, archive_rec& a, BuildTotals& totals, bool* cancel) {
  ArchiveWriter w;
  w.settings = &s;
  w.archive = &a;
  archive_header h;
  long at = 0;
  const int file = archive_create(w, &h, &at, nullptr);
  if (file < 0) {
    *cancel = file == -2;
    return false;
  }
  auto& entries = a.entries.entries;
  for (archive_entry& e : entries)
    if (!is_directory(e)) refresh(e);
  for (const archive_entry& e : entries)
    archive_add_entry(w, is_directory(e) ? e.path : archive_name(e), is_directory(e) ? 0 : e.size, e.mode, e.date,
                      e.time, is_directory(e), 0);
  h.count = int32_t(entries.size());
  h.directory_size = int32_t(archive_directory_size(w));
  const bool placed = qez::seek(s, file, at + h.header_size, 0);
  if (placed) archive_write_directory(w);
  long long size = 0, stored_total = 0;
  for (size_t i = 0; placed && i < entries.size(); ++i) {
    archive_entry& e = entries[i];
    if (is_directory(e)) {
      archive_add_entry(w, e.path, 0, e.mode, e.date, e.time, 1, 0);
      continue;
    }
    int32_t mode = e.mode;
    const long stored = archive_store_file(w, e.path, e.size, &mode, int(i));
    e.mode = mode;
    e.stored_size = int32_t(stored < 0 ? 0 : stored);
    archive_add_entry(w, archive_name(e), e.size, mode, e.date, e.time, 0, e.stored_size);
    size += e.size;
    stored_total += e.stored_size;
    ++totals.files;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%ld", e.size ? long(e.stored_size * 100LL / e.size) : 0L);
    s.interface().progress(int(i), ratio);
  }
  const bool finished = placed && archive_write_header_start(w, at, h) &&
                        qez::seek(s, file, at + h.header_size, 0) && archive_write_directory(w);
  qe_close(file);
  totals.size += size;
  totals.stored += stored_total;
  return finished;
}

}  // namespace

BuildTotals script_build(ArchiveSettings& s, ScriptModel& m, ModuleTarget command_target) {
  BuildTotals totals;
  const long errors_before = s.errors + s.write_errors;
  for (int i = 0; i < int(m.archives.size()); ++i) {
    archive_rec& a = m.archives[size_t(i)];
    if (a.name.find("Unnamed") != std::string::npos) {
      if (s.shell_mode) {
        s.interface().report(ArchiveText::unnamed_archive, a.name);
        s.interface().print("QeArchive: Error in script: Unnamed archive entry\n");
        continue;
      }
      const std::string chosen = s.interface().choose_name("*.qez");
      if (chosen.empty()) continue;
      a.name = chosen;
    }
    script_run_commands(s, m, i, 0);
    bool cancel = false;
    if (!build_archive(s, a, totals, &cancel)) {
      if (cancel) break;
      continue;
    }
    ++totals.archives;
    const ModuleTarget target = command_target != ModuleTarget::none ? command_target : a.module_target;
    if (target != ModuleTarget::none) make_data_module(s, a.name, target, a.module_name);
    int32_t size = 0;
    qe_getstatA(a.name.c_str(), &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr);
    long long files_size = 0;
    for (const archive_entry& e : a.entries.entries) files_size += is_directory(e) ? 0 : e.size;
    char row[64];
    std::snprintf(row, sizeof row, "\t%ld\t%ld", long(size), files_size ? long(size * 100LL / files_size) : 0L);
    s.interface().archive_built(i, row);
    script_run_commands(s, m, i, 1);
  }
  totals.errors = s.errors + s.write_errors - errors_before;
  return totals;
}

void script_run_commands(ArchiveSettings& s, const ScriptModel& m, int archive, int position) {
  for (const cmd_rec& c : m.commands) {
    if (c.archive != archive || c.position != position) continue;
    s.interface().command_started(c.command);
    // Running the line through the shell is what a script's command asks for.
    platform::run_program_reading_output({"/bin/sh", "-c", c.command},
                                         [&s](const std::string& line) { s.interface().command_output(line); });
  }
}

}  // namespace qe
