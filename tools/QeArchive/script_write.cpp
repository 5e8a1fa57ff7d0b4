// Writing the model back as a script.
#include <cstdio>
#include <string>

#include "library/files/files.h"
#include "tools/QeArchive/script.h"

namespace qe {
namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void command_lines(std::string& out, const ScriptModel& m, int archive, int position) {
  for (const cmd_rec& c : m.commands)
    if (c.archive == archive && c.position == position) out += "cmd \"" + c.command + "\"\n";
}

void archive_text(std::string& out, const ScriptModel& m, int index) {
  const archive_rec& a = m.archives[size_t(index)];
  // A name with a blank is quoted, so that it reads back whole.
  out += a.name.find_first_of(" \t") == std::string::npos ? "Archive: " + a.name + "\n"
                                                           : "Archive: \"" + a.name + "\"\n";
  // Read back, commands before the "Archive:" line would belong to the
  // archive before; after it they are this archive's first commands.
  command_lines(out, m, index, 0);
  if (!a.password.empty()) out += "Password: \"" + a.password + "\"\n";
  if (a.compression_off())
    out += "Compress: no\n";
  else if (a.level() >= 4 && a.level() <= 9)
    out += "Level: " + std::to_string(a.level()) + "\n";
  if (!a.module_name.empty() && a.module_target != ModuleTarget::none)
    out += "ROMFS: \"" + a.module_name + "\" \"" + module_target_name(a.module_target) + "\"\n";
  for (const archive_entry& e : a.entries.entries) {
    if (e.mode & kModeDirectory) continue;
    const std::string source = e.path ? e.path : "";
    const std::string name = e.dest_name ? e.dest_name : "";
    if (e.dest_dir && *e.dest_dir)
      out += "copy \"" + source + "\" \"" + e.dest_dir + "/" + name + "\"\n";
    else
      out += "copy \"" + source + "\" \"" + name + "\"\n";
  }
  out += "\n";
  command_lines(out, m, index, 1);
}

}  // namespace

std::string script_save(ArchiveSettings& s, const std::string& given, const ScriptModel& m, bool save_as) {
  std::string path = given;
  if (save_as || path.empty() || contains(path, "Unnamed.qes")) {
    path = s.interface().choose_name("*.qes");
    if (path.empty()) return "";
  }
  if (!contains(path, ".qes") && !contains(path, ".QES")) path += ".qes";
  std::string text;
  for (int i = 0; i < int(m.archives.size()); ++i) archive_text(text, m, i);
  const int file = qe_creatA(path.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  if (file < 0) {
    s.interface().report(ArchiveText::script_cant_create, path);
    return "";
  }
  const bool written = qe_write(file, text.data(), int(text.size())) == int(text.size());
  qe_close(file);
  if (!written) {
    s.interface().report(ArchiveText::write_error, path);
    return "";
  }
  return path;
}

}  // namespace qe
