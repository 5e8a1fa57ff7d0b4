// The icon editor's window: drawing through the server's bitmap modes, the
// image operations with their undo history, and the file and module commands.
#include "tools/QeIconEd/iconed_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "form_headers/QeIconEd.h"
#include "library/Sarvint9.h"
#include "library/objects/caption_text.h"
#include "library/text/text_internal.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"

namespace qe::iconed {
namespace {

constexpr int kTree = 0;
constexpr int kFirstTool = 129;  // pen, line, rectangle, box, ellipse, disc
constexpr int kFillTool = 136;
constexpr int kToolButtons = 7;
constexpr int kModuleSize = 780;
constexpr int kCloseElement = 0x2;
constexpr int kPixels = 32;
constexpr int kPointerIcon = 2;
constexpr int kRestored = -29, kMaximised = -9, kResized = -10;
constexpr int kYes = -5, kCancel = -2;
constexpr int kEventEnd = -7, kEventClose = -8;
constexpr char kSelectFilter[] = "*.ico";
static_assert(TOOL_1 + kToolButtons - 1 == TOOL_7 && TOOL_1_MENU + kToolButtons - 1 == TOOL_7_MENU);
static_assert(PALETTE_0 + 15 == PALETTE_15);

struct Editor {
  const Options* options = nullptr;
  int rsc = -1;
  icon_image icon = blank_icon();
  std::string name = "Unnamed";
  Layout layout = Layout::System;
  int colour[3] = {0, 15, 15};  // left, middle, right
  int tool = 0;
  History history;
  bool modified = false;
  std::string directory;

  // In module mode the module stays attached from the first draw to the end.
  void* module_view = nullptr;
  bool recent = false;

  bool module_mode() const { return !options->module.empty(); }
};

void show_colour(int field, int colour) {
  qe_set_obj_color(kTree, field, colour == kTransparent ? 8 : colour);
  qe_set_textA(kTree, field, "%s", 0, colour == kTransparent ? "X" : "");
  qe_obj_redraw(kTree, field);
}

void select_tool(Editor& e) {
  const int mode = e.tool == kToolButtons - 1 ? kFillTool : kFirstTool + e.tool;
  qe_set_bitmap_mode(kTree, GRID, mode, e.colour[0], e.colour[1], e.colour[2], 0, 1, 0, 0, 0);
  for (int i = 0; i < kToolButtons; i++) qe_obj_state(kTree, TOOL_1 + i, i == e.tool ? 0x10 : 0);
}

void show_icon(Editor& e) {
  qe_set_iconA(kTree, GRID, &e.icon, nullptr);
  qe_set_iconA(kTree, PREVIEW, &e.icon, nullptr);
  qe_obj_state(kTree, UNDO, e.history.can_undo() ? 0 : 0x8);
  qe_obj_state(kTree, REDO, e.history.can_redo() ? 0 : 0x8);
  qe_obj_state(kTree, SYSTEM_LAYOUT, e.layout == Layout::System ? 0x10 : 0);
  qe_obj_state(kTree, WINDOWS_LAYOUT, e.layout == Layout::Windows ? 0x10 : 0);
  select_tool(e);
}

// The window's close element is its system menu.
void drop_close_element() {
  qe::Object win{};
  if (qe_get_obj_desc(kTree, -1, &win) < 0) return;
  win.elements = int16_t(win.elements & ~kCloseElement);
  qe_set_obj_desc(kTree, -1, &win);
}

void show_name(const Editor& e) {
  if (e.module_mode()) return;
  qe::set_caption_text(kTree, -1, e.name);
  const size_t cut = e.name.find_last_of('/');
  qe_set_task_iconnameA(e.name.c_str() + (cut == std::string::npos ? 0 : cut + 1));
}

void remember(const Editor& e, const std::string& path) {
  if (e.recent && !path.empty() && path != "Unnamed")
    qe_menu_memory_objA(QE_MENU_MEMORY_ADD, const_cast<char*>(path.c_str()), -1, -1, -1);
}

// The grid shows each pixel as a square as large as its object allows.
void fit_grid() {
  qe::Object grid{};
  if (qe_get_obj_desc(kTree, GRID, &grid) < 0) return;
  const int zoom = std::max(1, std::min<int>(grid.width, grid.height) / kPixels);
  qe_set_obj_zoom(kTree, GRID, zoom, zoom);
}

int window_changed(Qe_event*, intptr_t, void*, int32_t) {
  fit_grid();
  return 0;
}

bool load_file(Editor& e, const std::string& path) {
  icon_image loaded;
  const int r = qe_load_iconA(&loaded, path.c_str());
  if (r < 0) return false;
  e.icon = loaded;
  e.layout = r == 1 ? Layout::Windows : Layout::System;
  return true;
}

bool save_module(Editor& e) {
  // Written into the module named as given: the caller reads that one back.
  if (!e.module_view) e.module_view = qe_shared_memory_create(e.options->module.c_str(), kModuleSize, 0);
  if (!e.module_view) return false;
  std::memcpy(e.module_view, &e.icon, sizeof e.icon);
  e.modified = false;
  return true;
}

bool save_file(Editor& e, const std::string& path) {
  // A system without the standard icon gets the built-in header, not an error box.
  const int before = qe_error_action(QE_ERROR_NOTE, nullptr);
  icon_image standard;
  if (qe_get_icon(-3, 1, &standard) < 0) standard = blank_icon();
  qe_error_action(before, nullptr);
  if (save_icon_file(path, standard, e.icon, e.layout, e.modified)) return true;
  qe_dialogboxA("Can't create\n'%s'", 0x8002, 9, 0, 0, path.c_str());
  return false;
}

bool save(Editor& e) {
  if (e.module_mode()) return save_module(e);
  e.name = with_icon_suffix(e.name);
  show_name(e);
  return save_file(e, e.name);
}

// A file chosen with the selector, its directory remembered; empty when none.
std::string choose(Editor& e, int flags) {
  char result[2048] = {};
  std::snprintf(result, sizeof result, "%s", e.directory.c_str());
  if (qe_fselA(nullptr, e.directory.c_str(), kSelectFilter, 1, result, flags) == 0 || !result[0]) return {};
  const std::string path = result;
  const size_t cut = path.find_last_of('/');
  if (cut != std::string::npos) e.directory = path.substr(0, cut);
  return path;
}

void save_as(Editor& e) {
  std::string path = choose(e, QE_FSEL_CAPTION_SAVE);
  if (path.empty()) return;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    qe_dialogA(e.rsc, IS_DIRECTORY, path.c_str());
    return;
  }
  path = with_icon_suffix(path);
  if (::access(path.c_str(), F_OK) == 0 && qe_dialogA(e.rsc, REPLACE_QUESTION, path.c_str()) != kYes) return;
  e.name = path;
  show_name(e);
  save_file(e, path);
}

// False when the user cancels.
bool offer_saving(Editor& e) {
  if (!e.modified) return true;
  const int answer = e.module_mode() ? qe_dialogA(e.rsc, MODULE_SAVE_QUESTION)
                                     : qe_dialogA(e.rsc, SAVE_QUESTION, e.name.c_str());
  if (answer == kCancel) return false;
  if (answer == kYes) return save(e);
  return true;  // No: the edits are dropped
}

void open(Editor& e, const std::string& path) {
  if (path.empty() || !offer_saving(e)) return;
  remember(e, path);
  e.history.push(e.icon);
  if (load_file(e, path)) {
    e.name = path;
    show_name(e);
  }
  show_icon(e);
}

void rename(Editor& e) {
  if (!offer_saving(e)) return;
  qe_set_line_editorA("Name:", std::string(40, '_').c_str(), std::string(40, 'f').c_str());
  char buffer[256] = {};
  if (qe_line_editorA(buffer) < 0 || !buffer[0]) return;
  e.name = buffer;
  e.modified = false;
  show_name(e);
}

void change(Editor& e, void (*op)(icon_image&)) {
  e.history.push(e.icon);
  op(e.icon);
  e.modified = true;
  show_icon(e);
}

void pick_colour(Editor& e, int button, int colour) {
  const int which = button == QE_MOUSE_M ? 1 : button == QE_MOUSE_R ? 2 : 0;  // else left or touch
  e.colour[which] = colour;
  show_colour(LEFT_COLOUR + which, colour);
  select_tool(e);
}

// The pointer button of the current event (QE_MOUSE_L, _M, _R or _TOUCH).
int pressed_button() {
  Qe_event ev{};
  qe_get_event_info(&ev);
  return ev.button;
}

int palette_clicked(Qe_event* event, intptr_t editor, void*, int32_t) {
  pick_colour(*reinterpret_cast<Editor*>(editor), event->button, event->object - PALETTE_0);
  return 0;
}

// The grid's pointer is the system's pen icon, its tip at the lower left.
void set_grid_pointer() {
  const int before = qe_error_action(QE_ERROR_NOTE, nullptr);
  icon_image pen;
  const bool found = qe_get_icon(-3, kPointerIcon, &pen) >= 0;
  qe_error_action(before, nullptr);
  if (!found) return;
  const int cursor = qe_alloc_cursor(&pen, 0, kPixels - 1);
  if (cursor >= 0) qe_set_obj_cursor_style(kTree, GRID, cursor);
}

void register_callbacks(Editor& e) {
  for (int c = PALETTE_0; c <= PALETTE_15; c++)
    qe_define_callback(1, e.rsc, kTree, c, palette_clicked, reinterpret_cast<intptr_t>(&e), nullptr, 0);
  for (int code : {kRestored, kMaximised, kResized})
    qe_define_callback(1, -1, -1, code, window_changed, 0, nullptr, 0);
}

// False when the editor ends.
bool on_event(Editor& e, int code) {
  if (code == GRID) {
    // The server has drawn: keep the state before it, then read the grid back.
    e.history.push(e.icon);
    qe_get_icon(kTree, GRID, &e.icon);
    e.modified = true;
    qe_set_iconA(kTree, PREVIEW, &e.icon, nullptr);
    qe_obj_state(kTree, UNDO, 0);
    qe_obj_state(kTree, REDO, 0x8);
    return true;
  }
  if (code >= TOOL_1 && code <= TOOL_7) code = TOOL_1_MENU + (code - TOOL_1);
  if (code >= TOOL_1_MENU && code <= TOOL_7_MENU) {
    e.tool = code - TOOL_1_MENU;
    select_tool(e);
    return true;
  }
  switch (code) {
    case TRANSPARENT: pick_colour(e, pressed_button(), kTransparent); break;
    case SHIFT_LEFT: change(e, [](icon_image& i) { shift(i, Shift::Left); }); break;
    case SHIFT_RIGHT: change(e, [](icon_image& i) { shift(i, Shift::Right); }); break;
    case SHIFT_UP: change(e, [](icon_image& i) { shift(i, Shift::Up); }); break;
    case SHIFT_DOWN: change(e, [](icon_image& i) { shift(i, Shift::Down); }); break;
    case MIRROR_LR: change(e, mirror_left_right); break;
    case MIRROR_TB: change(e, mirror_top_bottom); break;
    case ROTATE: change(e, rotate); break;
    case CLEAR: change(e, clear_pixels); break;
    case UNDO:
    case REDO:
      if (code == UNDO ? e.history.undo(e.icon) : e.history.redo(e.icon)) e.modified = true;
      show_icon(e);
      break;
    case SYSTEM_LAYOUT:
    case WINDOWS_LAYOUT:
      e.layout = code == SYSTEM_LAYOUT ? Layout::System : Layout::Windows;
      e.modified = true;
      show_icon(e);
      break;
    case OPEN_MENU: open(e, choose(e, QE_FSEL_CAPTION_OPEN)); break;
    case QE_MENU_MEMORY_MESSAGE: {
      char path[1024] = {};
      if (qe_menu_memory_objA(QE_MENU_MEMORY_GET, path, -1, -1, -1) > 0) open(e, path);
      break;
    }
    case INSERT_MENU: {
      icon_image other;
      const std::string path = choose(e, QE_FSEL_CAPTION_OPEN);
      if (path.empty() || qe_load_iconA(&other, path.c_str()) < 0) break;
      e.history.push(e.icon);
      insert_opaque(e.icon, other);
      e.modified = true;
      show_icon(e);
      break;
    }
    case NAME_MENU: rename(e); break;
    case SAVE_MENU: save(e); break;
    case SAVE_AS_MENU: save_as(e); break;
    case VERSION_MENU: qe_version_dialog("Iconeditor", u"Version 7.4.06 Rev 45", "03. 11. 2021", -1, 0, 0); break;
    case END_MENU:
    case kEventClose:
    case kEventEnd: return !offer_saving(e);
    default: break;
  }
  return true;
}

}  // namespace

int run_editor(const Options& options, int rsc) {
  Editor e;
  // Texts and captions below are formats with their arguments.
  qe_set_text_formating(1);
  e.options = &options;
  e.rsc = rsc;
  if (e.module_mode()) {
    e.name = options.module;
  } else if (!options.path.empty()) {
    e.name = options.path;
    if (!load_file(e, options.path)) {
      qe_dll_printf("QeIconEd: can't open %s\n", options.path.c_str());
      e.name.clear();
    }
  }
  char here[2048] = {};
  if (::getcwd(here, sizeof here)) e.directory = here;
  if (options.no_system_menu) drop_close_element();
  for (int i = 0; i < 3; i++) show_colour(LEFT_COLOUR + i, e.colour[i]);
  qe_form_draw(kTree);
  // The caption and the module come after the first draw, which drops the
  // events queued until then: a caller that sees them can send events.
  show_name(e);
  e.recent = !e.module_mode() && e.name.find("SARVINT9/TMP/ARCHIVE") == std::string::npos;
  if (e.recent) {
    qe_menu_memory_objA(QE_MENU_MEMORY_INIT, nullptr, -1, kTree, RECENT_MENU);
    remember(e, e.name);
  } else {
    qe_obj_state(kTree, RECENT_MENU, 0x8);
  }
  if (e.module_mode()) e.module_view = qe_shared_memory_open(options.module.c_str());
  if (e.module_view) std::memcpy(&e.icon, e.module_view, sizeof e.icon);
  fit_grid();
  show_icon(e);
  set_grid_pointer();
  register_callbacks(e);
  while (on_event(e, qe_event())) {
  }
  if (e.module_view) qe_shared_memory_close(options.module.c_str());
  if (e.recent) qe_menu_memory_objA(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1);
  if (options.notify > 0) qe_send_task_event(options.notify, kEventEnd);
  return 0;
}

}  // namespace qe::iconed
