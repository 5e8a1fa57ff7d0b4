// The window's extraction dialog (form 11) and archive properties (form 13).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "library/Sarvint9.h"
#include "library/core/programs.h"
#include "library/objects/caption_text.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "tools/QeArchive/window_state.h"

namespace qe {
namespace {

constexpr int kExtractTree = 11, kConvert = 41, kOverwrite = 42, kKeepPaths = 43, kDestination = 45,
              kLineEnd = 81, kChooseDestination = 85;
constexpr int kPropertiesTree = 13, kName = 38, kKind = 52, kPassword = 54, kChooseFile = 60, kTarget = 63,
              kModuleName = 65, kCompress = 67, kLevel = 75, kLevelLabel = 77, kLevelHint = 78, kManual = 79;
// The target selector's positions.
constexpr ModuleTarget kTargets[] = {ModuleTarget::none, ModuleTarget::m68k,  ModuleTarget::x86,
                                     ModuleTarget::ppc,  ModuleTarget::armv5, ModuleTarget::sh4};

int target_position(ModuleTarget t) {
  for (int i = 0; i < 6; ++i)
    if (kTargets[i] == t) return i;
  return 0;  // a target the selector lacks is cleared
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A destination naming an archive, a script or any existing file means its directory.
std::string destination_directory(std::string d) {
  struct stat st {};
  const bool file = ::stat(d.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  if ((file || ends_with(d, ".qez") || ends_with(d, ".qes")) && d.rfind('/') != std::string::npos)
    d.erase(d.rfind('/'));
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

int dialog_flags() {
  return extraction_flags(qe_get_switch(kExtractTree, kKeepPaths) > 0, qe_get_switch(kExtractTree, kOverwrite) > 0,
                          qe_get_switch(kExtractTree, kConvert) > 0, LineEnd(qe_get_pos(kExtractTree, kLineEnd)));
}

// The marked rows of the tree list as entries (-1: an archive row).
std::vector<int> marked_rows(const WindowState& w) {
  std::vector<uint8_t> marks(w.refs.size() + 1, 0);
  std::vector<int> out;
  if (qe_get_lmarks(kMainTree, kTreeList, marks.data(), int(marks.size())) < 0) return out;
  for (size_t i = 0; i < w.refs.size(); ++i)
    if (marks[i]) out.push_back(w.refs[i].entry);
  return out;
}

}  // namespace

void WindowState::extract(bool everything) {
  if (model.archives.empty()) return;
  const ArchiveTable& table = model.archives[0].entries;
  const std::vector<int> marked = everything ? std::vector<int>{-1} : marked_rows(*this);
  const std::vector<int> entries = marked_entries(table, marked);
  const std::string prefix = common_prefix(table, marked);
  qe_set_switch(kExtractTree, kKeepPaths, keep_paths_at_start(table, marked) ? 1 : 0);
  qe_set_switch(kExtractTree, kOverwrite, 0);
  qe_set_switch(kExtractTree, kConvert, 0);
  qe::set_caption_text(kExtractTree, -1, archiver_text(everything ? 16 : 15));
  std::string start = destination_directory(extract_dir.empty() ? settings.base_path : extract_dir);
  set_field(kExtractTree, kDestination, start);
  qe_set_pos(kExtractTree, kLineEnd, int(destination_line_end(start)));
  const int window = qe_form_draw(kExtractTree);
  int code;
  for (;;) {
    code = qe_event();
    if (code == -3 || code == -2 || code == -8 || code == QE_KILL_TASK) break;
    if (code == kChooseDestination) {
      const std::string chosen = ui.choose_name("*");
      if (chosen.empty()) continue;
      set_field(kExtractTree, kDestination, destination_directory(chosen));
      qe_set_pos(kExtractTree, kLineEnd, int(destination_line_end(chosen)));
    }
  }
  const std::string destination = destination_directory(field_text(kExtractTree, kDestination));
  if (code != -3 || destination.empty()) {
    qe_form_redraw(window);
    return;
  }
  extract_dir = destination;
  busy = true;
  update_commands();
  mark_extracted(entries);
  int flags = dialog_flags();
  const int file = qe_openA(archive.path.c_str(), QE_FILE_READ);
  if (file < 0) ui.report(ArchiveText::cant_open, archive.path);
  for (size_t k = 0; file >= 0 && k < entries.size(); ++k) {
    // The dialog stays up: its switches change the entries still to come.
    bool stop = false;
    for (int e = qe_check_event(); e != -1 && !stop; e = qe_check_event()) {
      stop = e == 21 || e == -8 || e == -2 || e == QE_KILL_TASK;
      if (e == kConvert || e == kOverwrite || e == kKeepPaths) flags = dialog_flags();
    }
    if (stop) break;
    const int result = archive_extract_entry(settings, file, table.entries[size_t(entries[k])], destination, prefix, flags);
    if (result == kExtractCancel) break;
    if (result > 0) show_written(entries[k]);
    if (result == kExtractOverwriteAll) {
      qe_set_switch(kExtractTree, kOverwrite, 1);
      flags &= ~kExtractAskOverwrite;
    }
  }
  if (file >= 0) qe_close(file);
  qe_form_redraw(window);
  busy = false;
  update_commands();
}

// What is extracted is marked in the list, inside collapsed directories too.
void WindowState::mark_extracted(const std::vector<int>& entries) {
  expand_directories(model, 0, entries);
  show_rows();
  std::vector<uint8_t> marks(refs.size(), 0);
  for (size_t row = 0; row < refs.size(); ++row)
    marks[row] = refs[row].archive == 0 && std::find(entries.begin(), entries.end(), refs[row].entry) != entries.end();
  if (!marks.empty()) qe_set_lmarks(kMainTree, kTreeList, marks.data(), int(marks.size()));
}

// The row of the file just written takes the "done" icon and is kept in view.
void WindowState::show_written(int entry) {
  std::vector<archive_entry>& entries = model.archives[0].entries.entries;
  if (entry < 0 || entry >= int(entries.size())) return;
  entries[size_t(entry)].view_flags |= kViewDone;
  for (size_t row = 0; row < refs.size() && row < rows.size(); ++row) {
    if (refs[row].archive != 0 || refs[row].entry != entry) continue;
    std::string& text = rows[row];
    const size_t at = tree_prefix_length(text);
    if (!icons.file.empty() && text.compare(at, icons.file.size(), icons.file) == 0)
      text.replace(at, icons.file.size(), icons.done);
    const char* line = text.c_str();
    qe_change_listA(kMainTree, kTreeList, 2, &line, 1, int(row), -1, -1);
    qe_change_listA(kMainTree, kTreeList, 0, nullptr, 0, 0, int(row), int(row));
  }
}

void WindowState::archive_properties(int index) {
  archive_rec& a = model.archives[size_t(index)];
  qe_set_textA(kPropertiesTree, kName, a.name.c_str(), 0);
  set_field(kPropertiesTree, kPassword, "");
  set_field(kPropertiesTree, kModuleName, a.module_name);
  qe_set_pos(kPropertiesTree, kTarget, target_position(a.module_target));
  qe_set_switch(kPropertiesTree, kCompress, a.compression_off() ? 0 : 1);
  qe_set_pos(kPropertiesTree, kLevel, a.level() >= 4 ? a.level() - 4 : 5);
  std::string name = a.name;
  auto refresh = [] {
    const bool on = qe_get_switch(kPropertiesTree, kCompress) > 0;
    qe_set_handling(kPropertiesTree, kLevel, kSelectable, on ? 1 : 0);
    for (int o : {kLevelLabel, kLevelHint}) qe_set_attr(kPropertiesTree, o, 16, on ? 0 : 1);
    qe_set_handling(kPropertiesTree, kModuleName, kSelectable, qe_get_pos(kPropertiesTree, kTarget) > 0 ? 1 : 0);
    qe_set_attr(kPropertiesTree, kManual, kHidden, qe_get_pos(kPropertiesTree, kKind) == 2 ? 0 : 1);
  };
  refresh();
  const int code = run_dialog(kPropertiesTree, [&](int c) {
    if (c == kChooseFile) {
      const std::string chosen = ui.choose_name("*.qez");
      if (!chosen.empty()) name = chosen, qe_set_textA(kPropertiesTree, kName, name.c_str(), 0);
    } else if (c == kManual) {
      qe_systemA("QeManual QeResEd -s=9.7.", 1);
    }
    refresh();
    return false;
  });
  if (code != -3) return;
  if (ends_with(name, ".QEZ")) name.erase(name.size() - 4);
  if (!ends_with(name, ".qez")) name += ".qez";
  a.name = name;
  const std::string password = field_text(kPropertiesTree, kPassword);
  if (!password.empty()) a.password = password.substr(0, kPasswordMax);
  a.module_target = kTargets[size_t(qe_get_pos(kPropertiesTree, kTarget)) % 6];
  if (a.module_target != ModuleTarget::none) a.module_name = field_text(kPropertiesTree, kModuleName);
  if (qe_get_switch(kPropertiesTree, kCompress) > 0) {
    a.flags &= ~kArchiveCompressOff;
    a.set_level(4 + qe_get_pos(kPropertiesTree, kLevel) % 6);
  } else {
    a.flags |= kArchiveCompressOff;
  }
  model.changed = true;
  show_rows();
}

}  // namespace qe
