// The archiver's window: the event loop and its commands.
#include "tools/QeArchive/archive_window.h"

#include <algorithm>
#include <cstring>

#include "library/Sarvint9.h"
#include "library/core/programs.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "tools/QeArchive/open_by_type.h"
#include "tools/QeArchive/window_state.h"
#include "tools/QeArchive/window_ui.h"

namespace qe {
namespace {

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The inline code that draws an icon of the resource's icon pool.
std::string pool_icon(int number) {
  char code[16] = {};
  return qe_make_text_iconA(code, -1, -3, number) > 0 ? code : "";
}

void set_list(int object, const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  qe_set_listA(kMainTree, object, text.c_str(), -1, 0, nullptr, 1);
}

}  // namespace

void WindowState::show_rows() {
  rows = list_rows(model, kind, icons, ui.built);
  ui.rows = &rows;
  refs = model_rows(model);
  const int32_t tabs[2] = {int32_t(8 * (first_column_width(rows) + 2)), 500};
  qe_set_tabs(kMainTree, kTreeList, 0, 2, tabs);
  set_list(kTreeList, rows);
  if (kind == ViewKind::script) {
    set_list(kBeforeList, command_rows(model, 0, nullptr));
    set_list(kAfterList, command_rows(model, 1, nullptr));
  }
  update_commands();
}

void WindowState::update_commands() {
  const bool script = kind == ViewKind::script;
  auto enable = [](std::initializer_list<int> objects, bool on) {
    for (int o : objects) qe_set_handling(kMainTree, o, kSelectable, on ? 1 : 0);
  };
  enable({4, 158, 5, 157}, !busy);
  enable({16, 24, 7, 172, 19, 9, 10}, script && !busy);
  enable({2, 3, 26, 33, 25}, script && !busy && page == 0);
  enable({14, 22, 39}, !script && !busy);
}

void WindowState::new_model() {
  kind = ViewKind::script;
  model = ScriptModel{};
  archive_rec a;
  a.name = "Unnamed.qez";
  a.flags = kArchiveShown;
  model.archives.push_back(std::move(a));
  path = settings.base_path + "Unnamed.qes";
  ui.built.clear();
  show_rows();
}

bool WindowState::open(const std::string& name) {
  if (ends_with(name, ".qez")) {
    ArchiveOpened opened;
    // A wrong password or a damaged archive leaves the previous view.
    if (!archive_open(settings, name, &opened)) return false;
    archive = std::move(opened);
    model = archive_view_model(name_of(name), archive.table);
    kind = ViewKind::archive;
  } else {
    ScriptModel m;
    if (!script_open(settings, name, &m)) return false;
    for (archive_rec& a : m.archives) {
      a.flags |= kArchiveShown;
      for (archive_entry& e : a.entries.entries)
        e.view_flags |= kViewShown | ((e.mode & kModeDirectory) ? kViewExpanded : 0);
    }
    m.changed = false;
    model = std::move(m);
    kind = ViewKind::script;
  }
  path = name;
  ui.built.clear();
  if (kind == ViewKind::script) {
    long files = 0;
    for (const archive_rec& a : model.archives)
      for (const archive_entry& e : a.entries.entries) files += !(e.mode & kModeDirectory);
    char text[512];
    const std::string format = archiver_text(3);
    std::snprintf(text, sizeof text, format.empty() ? "%ld %ld" : format.c_str(), long(model.archives.size()), files);
    set_status(text);
  }
  if (!directory_of(name).empty()) settings.base_path = directory_of(name), extract_dir = settings.base_path;
  char text[1024];
  std::snprintf(text, sizeof text, "%s", name.c_str());
  qe_menu_memory_objA(QE_MENU_MEMORY_ADD, text, rsc, kMainTree, 0);
  show_rows();
  return true;
}

bool WindowState::save(bool save_as) {
  const std::string written = script_save(settings, path, model, save_as);
  if (written.empty()) return false;
  path = written;
  model.changed = false;
  model.commands_read = model.commands;
  return true;
}

bool WindowState::save_question() {
  if (kind != ViewKind::script || !needs_saving(model)) return true;
  const int answer = qe_dialogA(rsc, kSaveQuestion, name_of(path).c_str());
  if (answer == -2) return false;
  if (answer == -5) return save(false);
  return true;
}

RowRef WindowState::row_ref(int row) const {
  return row >= 0 && row < int(refs.size()) ? refs[size_t(row)] : RowRef{};
}

void WindowState::activate(int row, bool open_files) {
  const RowRef r = row_ref(row);
  if (r.archive < 0) return;
  if (toggle_row(model, r)) {
    show_rows();
    return;
  }
  if (!open_files || kind != ViewKind::archive || r.entry < 0) return;
  open_by_type(settings, archive.path, open_directory(),
               model.archives[size_t(r.archive)].entries.entries, r.entry);
}

void WindowState::delete_selected() {
  if (kind != ViewKind::script) return;
  if (page == 1) {
    delete_command(focus_list);
    return;
  }
  const RowRef r = row_ref(selected);
  if (r.archive < 0) return;
  delete_row(model, r);
  model.changed = true;
  show_rows();
}

void WindowState::read_list(const std::string& text) {
  if (archive_list_read(model, "", text) > 0) show_rows();
}

void WindowState::new_directory() {
  // OK only while there is a name. A button made unselectable loses its
  // default bit: Return finds OK again only when it is set back as default.
  const auto named = [] {
    if (field_text(8, 31).empty()) qe_set_handling(8, -3, kSelectable, 0);
    else qe_set_default_obj(8, -3);
  };
  set_field(8, 31, "");
  named();
  if (run_dialog(8, [&](int code) {
        if (code == 31) named();
        return false;
      }) != -3)
    return;
  const std::string name = field_text(8, 31);
  if (!name.empty()) read_list(new_directory_list(selected, name));
}

void WindowState::add_files() {
  qe_fsel_captionA("%s", archiver_text(7).c_str());
  int n = 0;
  char** chosen = qe_fsel_multiA(nullptr, nullptr, "*", 1, 0, nullptr, &n);
  std::vector<std::string> paths;
  for (int i = 0; chosen && i < n; ++i) paths.emplace_back(chosen[i]);
  if (chosen) qe_free_list(chosen, n);
  const std::string list = chosen_files_list(selected, paths);
  if (!list.empty()) read_list(list);
}

void WindowState::choose_and_open() {
  if (!save_question()) return;
  ui.caption = 6;
  const std::string chosen = ui.choose_name("*.qez;*.qes");
  if (!chosen.empty()) open(chosen);
}

void WindowState::set_page(int p) {
  page = p;
  qe_set_attr(kMainTree, kTreeList, kHidden, p == 1);
  for (int o : {kBeforeList, kAfterList, kOutputList, 88, 89, 90, 91, 92, 93}) qe_set_attr(kMainTree, o, kHidden, p == 0);
  qe_diff_draw(kMainTree);
  update_commands();
}

void WindowState::build() {
  // The rows show each archive's progress.
  if (page != 0) qe_set_pos(kMainTree, kPageSelector, 0), set_page(0);
  busy = true;
  update_commands();
  qe_set_pos(kMainTree, kBusySelector, 1);
  const BuildTotals t = script_build(settings, model, ModuleTarget::none);
  char text[512];
  const std::string format = archiver_text(5);
  std::snprintf(text, sizeof text, format.empty() ? "%ld %ld %lld %lld %ld" : format.c_str(), t.archives, t.files,
                t.size / 1000, t.stored / 1000, t.errors);
  qe_set_pos(kMainTree, kBusySelector, 0);
  busy = false;
  show_rows();
  set_status(text);
}

bool WindowState::edit_command_text(std::string* text) {
  set_field(kCommandTree, kCommandField, *text);
  const int code = run_dialog(kCommandTree, [](int c) {
    Qe_event e{};
    qe_get_event_info(&e);
    return c == QE_KEY && e.button == 27;
  });
  if (code != -3) return false;
  *text = field_text(kCommandTree, kCommandField);
  return true;
}

void WindowState::add_command_at(int position) {
  std::string text;
  if (edit_command_text(&text) && !text.empty()) add_command(model, position, text), show_rows();
}

void WindowState::edit_command(int list) {
  std::vector<int> index;
  command_rows(model, list == kBeforeList ? 0 : 1, &index);
  const int row = list == kBeforeList ? before_row : after_row;
  if (row < 0 || row >= int(index.size())) return;
  std::string text = model.commands[size_t(index[size_t(row)])].command;
  if (!edit_command_text(&text)) return;
  model.commands[size_t(index[size_t(row)])].command = text;
  model.changed = true;
  show_rows();
}

void WindowState::delete_command(int list) {
  std::vector<int> index;
  command_rows(model, list == kBeforeList ? 0 : 1, &index);
  const int row = list == kBeforeList ? before_row : after_row;
  if (row < 0 || row >= int(index.size())) return;
  model.commands.erase(model.commands.begin() + index[size_t(row)]);
  model.changed = true;
  show_rows();
}

void WindowState::command_list_event(int list) {
  Qe_event e{};
  qe_get_event_info(&e);
  focus_list = list;
  int& row = list == kBeforeList ? before_row : after_row;
  const int position = list == kBeforeList ? 0 : 1;
  // A drop within the same list moves the command there.
  if (e.dest_id == qe_getpid() && e.dest_name == list && e.dest_pos >= 0 && e.source_pos >= 0) {
    std::vector<int> index;
    const int n = int(command_rows(model, position, &index).size());
    if (e.source_pos < n) {
      std::vector<int> order;
      for (int i = 0; i < n; ++i) order.push_back(i);
      const int moved = order[size_t(e.source_pos)];
      order.erase(order.begin() + e.source_pos);
      order.insert(order.begin() + std::min(int(e.dest_pos), n - 1), moved);
      reorder_commands(model, position, order);
      show_rows();
    }
    return;
  }
  row = e.source_pos;
  if (!e.doubleclick) return;
  std::vector<int> index;
  command_rows(model, position, &index);
  if (row >= 0 && row < int(index.size())) edit_command(list);
  else add_command_at(position);
}

void WindowState::tree_list_event() {
  Qe_event e{};
  qe_get_event_info(&e);
  selected = e.source_pos;
  // The list takes Return itself and reports it as its own event.
  if (e.button == 13 || e.button == 32 || e.button == 127) {
    key_event();
    return;
  }
  // The right button (a long touch arrives as one), whatever keys are held.
  if ((e.button & ~0x70000) == QE_MOUSE_R) {
    popup(selected, e.mouse_x, e.mouse_y);
    return;
  }
  // A single click on a row's expand box toggles it as a double click does.
  if (e.doubleclick) activate(selected, true);
  else if (on_tree_glyph(selected, e.mouse_x)) activate(selected, false);
}

// The popup opens where the row was pressed: -1 would put it at the
// screen's corner.
void WindowState::popup(int row, int x, int y) {
  const RowRef r = row_ref(row);
  if (r.archive < 0) return;
  if (kind == ViewKind::script) {
    const std::string t10 = archiver_text(10), t11 = archiver_text(11), t12 = archiver_text(12),
                      last = archiver_text(r.entry < 0 ? 19 : 13);
    const int item = qe_popupA(6, x, y, 0, t10.c_str(), t11.c_str(), nullptr, t12.c_str(), nullptr, last.c_str());
    if (item == 0) new_directory();
    else if (item == 1) add_files();
    else if (item == 3) delete_selected();
    else if (item == 5) r.entry < 0 ? archive_properties(r.archive) : rename_entry(r);
    return;
  }
  // "Close folder" on a shown archive or an expanded directory; extracting
  // the marked rows wants a mark and no archive row.
  const archive_rec& a = model.archives[size_t(r.archive)];
  const bool open = r.entry < 0 ? (a.flags & kArchiveShown) != 0
                                : (a.entries.entries[size_t(r.entry)].view_flags & kViewExpanded) != 0;
  std::vector<uint8_t> marks(refs.size() + 1, 0);
  const bool marked = qe_get_lmarks(kMainTree, kTreeList, marks.data(), int(marks.size())) >= 0 &&
                      std::any_of(marks.begin(), marks.end() - 1, [](uint8_t m) { return m != 0; });
  const std::string first = archiver_text(open ? 17 : 14);
  const std::string some = (marked && r.entry >= 0 ? "" : "\x01") + archiver_text(15);
  const int item = qe_popupA(5, x, y, 0, first.c_str(), nullptr, some.c_str(), nullptr, archiver_text(16).c_str());
  if (item == 0) activate(row, true);
  else if (item == 2) extract(false);
  else if (item == 4) extract(true);
}

void WindowState::rename_entry(RowRef r) {
  const archive_rec& a = model.archives[size_t(r.archive)];
  std::string old = a.name;
  if (r.entry >= 0) {
    const archive_entry& e = a.entries.entries[size_t(r.entry)];
    const std::string p = e.path ? e.path : "";
    old = (e.mode & kModeDirectory) || !e.dest_name ? p.substr(p.rfind('/') + 1) : e.dest_name;
  }
  qe_set_textA(10, 37, old.c_str(), 0);
  set_field(10, 59, "");
  if (run_dialog(10, [](int) { return false; }) != -3) return;
  if (rename_row(model, r, field_text(10, 59))) show_rows();
}

bool WindowState::key_event() {
  Qe_event e{};
  qe_get_event_info(&e);
  if (e.button == 127) delete_selected();
  else if (e.button == 13) activate(selected, true);
  else if (e.button == 32) activate(selected, false);
  return true;
}

bool WindowState::handle(int code) {
  switch (code) {
    case 1: set_page(qe_get_pos(kMainTree, kPageSelector) == 1 ? 1 : 0); break;
    case 2: case 9: if (kind == ViewKind::script) add_files(); break;
    case 3: case 10: delete_selected(); break;
    case 4: case 158: choose_and_open(); break;
    case QE_MENU_MEMORY_MESSAGE: {
      char text[1024] = {};
      if (save_question() && qe_menu_memory_objA(QE_MENU_MEMORY_GET, text, rsc, kMainTree, 0) > 0) open(text);
      break;
    }
    case 5: case 157: if (save_question()) new_model(); break;
    case 7: case 172: if (kind == ViewKind::script) save(false); break;
    case 19: if (kind == ViewKind::script) save(true); break;
    case 14: if (kind == ViewKind::archive) extract(true); break;
    case 22: case 39: if (kind == ViewKind::archive) extract(false); break;
    case 16: case 24: if (kind == ViewKind::script) build(); break;
    case 18: qe_version_dialog("QeArchive", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, -1, -1); break;
    case QE_KILL_TASK: return false;
    case 21: case -8: return !save_question();
    case 25: qe_systemA(("VarnokMan -d=" + settings.base_path).c_str(), 1); break;
    case 26: if (kind == ViewKind::script) new_directory(); break;
    case 33:
      if (kind == ViewKind::script) {
        archive_rec a;
        a.name = "Unnamed.qez";
        model.archives.push_back(std::move(a));
        model.changed = true;
        show_rows();
      }
      break;
    case kTreeList: tree_list_event(); break;
    case kBeforeList: case kAfterList: if (kind == ViewKind::script) command_list_event(code); break;
    case 88: add_command_at(1); break;
    case 91: add_command_at(0); break;
    case 89: delete_command(kAfterList); break;
    case 92: delete_command(kBeforeList); break;
    case 90: edit_command(kAfterList); break;
    case 93: edit_command(kBeforeList); break;
    case -24: if (archive_list_take(model, kind == ViewKind::script) > 0) show_rows(); break;
    case QE_KEY: key_event(); break;
    default: break;
  }
  return true;
}

int archive_window(ArchiveSettings& settings, const ArchiverOptions& o, int rsc) {
  WindowState w(settings, rsc);
  settings.ui = &w.ui;
  settings.quiet_walk = true;
  char none[4] = {};
  // The recent-files menu keeps the last 20 names.
  qe_menu_memory_objA(QE_MENU_MEMORY_INIT, none, rsc, kMainTree, 20);
  open_directory();
  w.icons = {pool_icon(kArchiveIcon), pool_icon(kFolderIcon), pool_icon(kFileIcon), pool_icon(kDoneIcon)};
  w.extract_dir = settings.base_path;
  const int window = qe_form_draw(kMainTree);
  if (o.open_name.empty() || !w.open(o.open_name)) w.new_model();
  for (;;) {
    const int code = qe_event();
    if (!w.handle(code)) break;
  }
  qe_menu_memory_objA(QE_MENU_MEMORY_DEINIT, none, rsc, kMainTree, 0);
  qe_form_redraw(window);
  settings.ui = nullptr;
  return 0;
}

}  // namespace qe
