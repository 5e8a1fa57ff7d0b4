#include "editors/vecedit/vecedit_main.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_anim_dialog.h"
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_list_view.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_menu.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_templates.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_value_table.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"

namespace qe::vecedit {

namespace {

constexpr int kMessageFlags = 0x800b, kMessageSymbol = 9;
constexpr int kPreviewTree = 4, kPreviewObject = 78, kPreviewEnd = 79, kPreviewEdit = 83, kPreviewName = 84;
constexpr int kKeyEvent = -26, kClose = -8;
constexpr int kElementList = 847, kModeRegister = 90;
// Panel types of the property panels.
constexpr int kPositionPanel = 1, kTextPanel = 5;
constexpr int kIconZoomWidths[][2] = {{33, 10}, {65, 8}, {129, 5}, {257, 3}};

bool starts(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

std::u16string utf16(const std::string& s) {
  std::vector<qe_wchar> out(s.size() + 2, 0);
  utf8_to_wcs(s.c_str(), out.data());
  return out.data();
}

// Tree 4 shows the file; true when the user goes on to edit it.
bool preview(const std::string& file) {
  const std::u16string name = utf16(file);
  const int id = qe_openW(name.c_str(), 0x400);
  if (id < 0) return true;
  const long size = qe_lseek(id, 0, 2);
  std::string data;
  if (size > 0 && size < (1L << 28) && qe_lseek(id, 0, 0) == 0) {
    data.resize(static_cast<size_t>(size));
    if (qe_read(id, data.data(), static_cast<int>(size)) != size) data.clear();
  }
  qe_close(id);
  vector_object* o = data.empty() ? nullptr : qe_vector_object_structur_get(data.data(), static_cast<long>(data.size()));
  if (!o) return true;
  const size_t slash = file.find_last_of('/');
  qe_set_text_unformatedA(kPreviewTree, kPreviewName, file.c_str() + (slash == std::string::npos ? 0 : slash + 1), 0);
  int w = o->box_width, h = o->box_height;
  if (w < 80 && w > 0) h = h * 80 / w, w = 80;
  h = std::max(h, 20) + 20;
  qe_set_data(kPreviewTree, kPreviewObject, 6, data.data(), static_cast<long>(data.size()));
  qe_set_g_view(kPreviewTree, kPreviewObject, 0x400000, o->box_x, o->box_y, o->box_width, o->box_height, o->box_x,
                o->box_y, o->box_width, o->box_height);
  qe_vector_object_free(o);
  Object win{};
  if (qe_get_obj_desc(kPreviewTree, -1, &win) >= 0) {
    int sw = 0, sh = 0;
    qe_get_screen_size(&sw, &sh);
    win.width = std::max(w, 80), win.height = h;
    win.x = (sw - win.width) / 2, win.y = (sh - win.height) / 2;
    qe_set_obj_desc(kPreviewTree, -1, &win);
  }
  const int window = qe_form_draw(kPreviewTree);
  int e = 0;
  do e = qe_event();
  while (e != kPreviewEdit && e != kPreviewEnd && e != kClose);
  if (window > 0) qe_form_redraw(window);
  return e == kPreviewEdit;
}

struct Program {
  vecedit_state* state = nullptr;
  int resource = -1;
  int window = -1;
  bool running = true;
};

// Save and Save as: 1 when written.
int save(Program& p, bool ask) {
  FileState& fs = file_state();
  std::u16string target = fs.name;
  if (ask || target.empty() || target.find(u"Unnamed.qvo") != std::u16string::npos) {
    std::vector<qe_wchar> chosen(4096, 0);
    const std::u16string start = fs.work_mode && vecedit_is_work_file(fs.name.c_str()) ? fs.permanent : fs.name;
    std::copy(start.begin(), start.begin() + std::min<size_t>(start.size(), 1000), chosen.begin());
    char16_t filter[256] = {};
    qe_get_textW(-2, image_kind_text(fs.name.c_str()), filter, 0);
    const int r = qe_fselW(nullptr, chosen.data(), filter, 1, chosen.data(), 0x1120);
    if (r == -1 || r == 0) return 0;
    target = chosen.data();
    if (qe_accessW(target.c_str(), 0) == 0 && qe_dialogW(-1, kOverwrite, target.c_str()) == -6) return 0;
    if (fs.work_mode) {
      fs.permanent = target;
    } else {
      if (target.find(u".qvo") != std::u16string::npos || target.find(u".ico") != std::u16string::npos) {
        fs.name = target;
        qe_menu_memory_objW(4, fs.name.data(), -1, -1, -1);
      }
    }
    qe_set_captionW(0, -1, fs.name.c_str());
  }
  vecedit_edit(*p.state, 0x100, 0);
  return save_document(*p.state, target.c_str(), 0) >= 0;
}

// Dialog 5 when the object changed: false when the user cancelled.
bool may_leave(Program& p) {
  if (!object_changed(*p.state)) return true;
  const int answer = qe_dialogW(-1, kSaveChanges, file_state().name.c_str());
  if (answer == -2 || answer == kClose) return false;
  if (answer == -5) {
    vecedit_edit(*p.state, 0x100, 0);
    save_document(*p.state, file_state().name.c_str(), 0);
  }
  return true;
}

void after_open(Program& p) {
  vecedit_state& s = *p.state;
  qe_set_handling(0, kUndoObject, QE_SELECTABLE, undo_stack().count > 0);
  qe_set_handling(0, kRedoObject, QE_SELECTABLE, redo_stack().count > 0);
  s.construction_count = 0;
  vecedit_apply_file_flags(s);
  vecedit_reset_settings(s);
  vecedit_layout_canvas(s, 100);
  vecedit_update_panels(s, 0);
  vecedit_set_zoom(s, s.zoom);
  vecedit_send(s);
  s.tool = 0;
  set_tool_cursor(current_cursor(), 0);
  qe_set_captionW(0, -1, file_state().name.c_str());
}

void leave_file(Program& p, int how) {
  if (!file_state().work_mode && !may_leave(p)) return;
  vecedit_state& s = *p.state;
  if (how == 4 || how == 157) {
    vector_object* o = vecedit_new_dialog();
    if (!o) return;
    vecedit_free_document(s);
    s.object = o;
    s.elements = vecedit_alloc_elements(1);
    s.count = 0;
    take_reference(s);
  } else if (how == -74) {
    std::vector<qe_wchar> chosen(4096, 0);
    if (qe_menu_memory_objW(8, chosen.data(), -1, -1, -1) < 0 || !chosen[0]) return;
    if (vecedit_open(s, chosen.data(), 0)) qe_menu_memory_objW(4, chosen.data(), -1, -1, -1);
  } else {
    if (vecedit_open(s, nullptr, 0) && !vecedit_is_work_file(file_state().name.c_str()))
      qe_menu_memory_objW(4, file_state().name.data(), -1, -1, -1);
  }
  after_open(p);
}

void quit(Program& p) {
  vecedit_state& s = *p.state;
  vecedit_restore_animation_values(s.elements, s.count);
  if (object_changed(s)) {
    const int answer = qe_dialogW(-1, kSaveChanges, file_state().name.c_str());
    if (answer == -2) return;
    if (answer == -5) {
      vecedit_edit(s, 0x100, 0);
      save_document(s, file_state().name.c_str(), 0);
    }
  }
  vecedit_clear_variable_values(s.elements, s.count);
  p.running = false;
}

void dispatch(Program& p, int e, const Qe_event& ev) {
  vecedit_state& s = *p.state;
  switch (e) {
    case 4: case 157: case 5: case 158: case -74: leave_file(p, e); break;
    case 6: case 172: save(p, false); break;
    case 7: save(p, true); break;
    case 9: case kClose: quit(p); break;
    case 11: qe_version_dialog("", u"1.0", __DATE__, p.resource, -7, 8); break;
    case 31: case 32: case kZoomSlider: zoom_step(s, e); break;
    case 47: vecedit_settings_dialog(s); break;
    case kGridSwitch: vecedit_set_grid(s, grid_state() > 0 ? 0 : 1); break;
    case 226: case 596:
      raster_display() = !raster_display();
      qe_set_state(0, kRasterOption, kSelectedState, raster_display());
      vecedit_layout_canvas(s, 100);
      break;
    case 273: case 591:
      send_state().path_display = !send_state().path_display;
      qe_set_state(0, 273, kSelectedState, send_state().path_display);
      vecedit_send(s);
      break;
    case 270: vecedit_save_animation_values(s.elements, s.count); break;
    case kToolLine: case kToolRect: case kToolArc: case kToolPolyline: case kToolCurve: case kToolTextBox:
      // Polylines and text boxes keep the pointer mode of lines and rectangles.
      s.tool = e == kToolPolyline || e == kToolCurve ? kToolLine : e == kToolTextBox ? kToolRect : e;
      vecedit_set_pointer_mode(s.tool);
      loop_tool() = e;
      set_tool_cursor(current_cursor(), e);
      if (!figure_created()) vecedit_reset_settings(s);
      vecedit_update_panels(s, 0);
      break;
    case kToolSelect: {
      set_tool_cursor(current_cursor(), 0);
      vecedit_set_pointer_mode(kPointerMove);
      loop_tool() = 0;
      int x = 0, y = 0;
      if (vecedit_pointer_state(&x, &y, nullptr, nullptr, nullptr)) vecedit_hover(s, x, y, 0);
      break;
    }
    case kToolPicture: vecedit_insert_picture(s); break;
    case 23: case 69:
      vecedit_copy(s);
      if (vecedit_delete_selected(s)) vecedit_send_elements(s, 0x100);
      vecedit_set_pointer_mode(kPointerNone);
      vecedit_enable_commands(s);
      break;
    case 24: case 70: vecedit_copy(s); break;
    case 25: case 72:
      vecedit_paste(s, 10, -10);
      vecedit_enable_commands(s);
      break;
    case 27: case 189:
      if (vecedit_delete_selected(s)) vecedit_send_elements(s, 0x100);
      vecedit_set_pointer_mode(kPointerNone);
      s.tool = 0;
      vecedit_enable_commands(s);
      break;
    case 33: case 39: case 46: {
      const int mode = e == 33 ? 0 : e == 39 ? 1 : 2;
      vecedit_set_mode(s, mode);
      break;
    }
    case kModeRegister:
      // The panels leave the register where the user put it.
      set_mode_register_flag(true);
      if (ev.source_pos >= 0 && ev.source_pos <= 2) vecedit_set_mode(s, ev.source_pos);
      set_mode_register_flag(false);
      break;
    case 48: case 57: vecedit_undo(s); break;
    case 37: case 58: vecedit_redo(s); break;
    case kElementList: element_list_event(s, ev); break;
    case -9: case -10: case -19: case -21: case -29: case 802: break;
    case -89: animation_changed(s, ev); break;
    case 803: run_value_table_dialog(s, kNoPosition, kNoPosition); break;
    case 126: case 282:
      // The test mode's rows follow a new animation.
      if (run_animation_dialog(s, nullptr, -1) && vecedit_editor_mode() == 2) vecedit_set_mode(s, 3);
      break;
    default:
      if (is_panel_object(e)) panel_event(s, e);
      else if (is_animation_panel_event(s, e)) animation_panel_event(s, e);
      else if (const AnimationRow* row = row_of_event(e)) animation_row_event(s, *row, e, ev);
      break;
  }
}

// An icon file: the window is sized for the icon at the zoom it fits.
void size_for_icon(Program& p) {
  vecedit_state& s = *p.state;
  vector_object* o = s.object;
  if (!o || qe_get_bitmap_formatW(file_state().name.c_str()) != QE_IMAGE_ICON_FILE) return;
  Object win{};
  int cw = 0, ch = 0, sw = 0, sh = 0;
  if (qe_get_obj_desc(0, -1, &win) < 0 || qe_get_work_area(0, kCanvas, &cw, &ch) < 0) return;
  qe_get_screen_size(&sw, &sh);
  const int deco_w = std::max(win.width - cw, 0), deco_h = std::max(win.height - ch, 0);
  const int z = icon_window_zoom(o->box_width, o->box_height, std::min(sw, 1920) - deco_w, std::min(sh, 1200) - deco_h);
  o->attributes = (o->attributes & ~0xff) | (z & 0xff);
  const auto side = [z](int32_t icon, int deco) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{icon} * z + 100 + deco, 1, 1 << 20));
  };
  qe_change_obj_size(0, -1, -1, -1, side(o->box_width, deco_w), side(o->box_height, deco_h), 0);
}

void start(Program& p, const CommandLine& cl) {
  vecedit_state& s = *p.state;
  FileState& fs = file_state();
  qe_obj_synchronize(0, 0, kRulerY, kRulerX);
  show_panel(s, 11, nullptr);
  p.window = qe_form_draw(0);
  vecedit_ruler_cursors();
  vecedit_open(s, cl.file.empty() ? nullptr : utf16(cl.file).c_str(), 0);
  if (cl.file.empty() && !s.object) {
    s.object = new_object_header(2000, 2000);
    take_reference(s);
  }
  qe_set_captionW(0, -1, fs.name.c_str());
  qe_menu_memory_objA(1, nullptr, -1, 0, 29);
  if (fs.name.find(u"Unnamed") == std::u16string::npos && !fs.work_mode)
    qe_menu_memory_objW(4, fs.name.data(), -1, -1, -1);
  size_for_icon(p);
  vecedit_reset_settings(s);
  vecedit_update_panels(s, 0);
  vecedit_apply_file_flags(s);
  vecedit_layout_canvas(s, 100);
  vecedit_send(s);
  qe_set_g_infoA(0, 0, -1, -1, -1, -1, 56, "%.0f;0.0;1.0", "%.0f;0.0;-1.0");
  vecedit_position_display(0);
  qe_set_attr(0, 0, 8, 1);
  for (int o : {21, 13, 18, 19, 14, 15, 20}) qe_set_attr(0, o, 0x4000000, 1);
  qe_set_handling(0, 189, QE_SELECTABLE, s.count > 0);
  qe_set_handling(0, 0, 0x20, 1);
  vecedit_enable_commands(s);
  long flag = 0;
  int available = 0;
  if (qe_get_data(-8, -1, 7, &available, &flag) && available)
    for (auto [tree, o] : {std::pair{0, 72}, {0, 25}, {12, 198}}) qe_set_handling(tree, o, QE_SELECTABLE, 1);
  if (fs.work_mode) {
    qe_set_handling(0, 6, QE_SELECTABLE, 0);
    qe_set_handling(0, 172, QE_SELECTABLE, 0);
  }
  if (cl.placed) {
    qe_set_attr(0, -1, 2, 0);
    qe_change_obj_size(0, -1, cl.x, cl.y, cl.w, cl.h, 32);
  }
  vecedit_set_mode(s, 1);
  qe_set_attr(0, 2, 0x100, 1);
  qe_set_attr(0, 0, 0x2000000, 0);
  set_tool_cursor(current_cursor(), 0);
  qe_set_state(0, kRasterOption, kSelectedState, raster_display());
  qe_set_attr(0, 0, 0x40000, 1);
  qe_set_obj_tool(0, 0, 0, 0, 0, 0, -1, -1, s.hit_tolerance);
  load_kind_texts();
}

void finish(Program& p) {
  vecedit_state& s = *p.state;
  qe_menu_memory_objA(2, nullptr, -1, -1, -1);
  if (p.window > 0) qe_form_redraw(p.window);
  vecedit_free_document(s);
  delete p.state;
  qe_rs_free(p.resource);
  qe_deinit_appl();
}

}  // namespace

// Return or a double click on a line of the element list: its element
// becomes current and its panel opens.
void element_list_event(vecedit_state& s, const Qe_event& ev) {
  if (ev.button != 13 && ev.doubleclick <= 0) return;
  const int i = ev.source_pos;
  if (!s.elements || i < 0 || i >= s.count) return;
  const int start = figure_start(s, i);
  // Members of a group are reached through the group unless it is edited.
  if (send_state().group_edit < 0 && kind_of(s.elements[start]) != kGroupStart && group_start_of(s, start) >= 0)
    return;
  s.current = i;
  vecedit_read_settings(s);
  if (!vecedit_is_marked(s, start)) {
    vecedit_edit(s, 0, 0);
    vecedit_edit(s, 0x101, 0);
  }
  int a = 0, b = 0, c = 0, d = 0, f = 0;
  qe_mouse_info(5, 0, &a, &b, &c, &d, &f);
  const vector_element& e = s.elements[i];
  switch (const int kind = kind_of(e)) {
    case kText: case kTextW: show_panel(s, kTextPanel, nullptr); break;
    case kPos: case kPosPolyline: case kPosPolygon: case kGroupStart: case kRotate: case kName:
      show_panel(s, kPositionPanel, nullptr);
      break;
    default:
      if (is_figure_starter(kind) || is_point_shape(kind) || (kind == kRotatePos && !(e.code & kMarked))) {
        s.current = start;
        show_panel(s, kPositionPanel, nullptr);
      }
      break;
  }
}

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  int x = 0, y = 0, w = 0, h = 0, given = 0;
  const bool window_options = argc - 1 >= 4;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a) continue;
    if (a[0] != '-') {
      cl.file = a, cl.temp = false;
    } else if (starts(a, "-temp=")) {
      std::string path = a + 6;
      if (!path.empty() && path.front() == '"') path.erase(0, 1);
      if (!path.empty() && path.back() == '"') path.pop_back();
      cl.file = path, cl.temp = true;
    } else if (starts(a, "-s")) {
      cl.show = true;
    } else if (window_options && (starts(a, "-x=") || starts(a, "-y=") || starts(a, "-w=") || starts(a, "-h="))) {
      const int v = static_cast<int>(std::strtol(a + 3, nullptr, 10));
      const int bit = a[1] == 'x' ? 1 : a[1] == 'y' ? 2 : a[1] == 'w' ? 4 : 8;
      (a[1] == 'x' ? x : a[1] == 'y' ? y : a[1] == 'w' ? w : h) = v;
      given |= bit;
    }
  }
  if (given == 15) cl.placed = true, cl.x = x, cl.y = y, cl.w = w, cl.h = h;
  return cl;
}

int icon_window_zoom(int icon_w, int icon_h, int avail_w, int avail_h) {
  int z = 1;
  for (const auto& [below, zoom] : kIconZoomWidths)
    if (icon_w < below) {
      z = zoom;
      break;
    }
  while (z >= 2 && (int64_t{icon_w} * z > avail_w || int64_t{icon_h} * z > avail_h)) z /= 2;
  return z;
}

int translate_key(int event, int object, int key) {
  if (event != kKeyEvent) return event;
  switch (key) {
    case 127: return object == 135 ? 135 : object == 847 ? -26 : 27;
    case 26: return 57;
    case 0x2005A: case 25: return 58;
    case 3: case 0x2001C: return 24;
    case 24: case 0x4007F: return 23;
    case 22: case 0x4001C: return 25;
    default: return event;
  }
}

int vecedit_main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char name[] = "QeVecEdit";
  if (!args.empty()) args[0] = name;
  qe_init_appl(argc, args.data());
  char install[4096] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("Can't find installation directory", kMessageSymbol, kMessageFlags, -1, -1);
    qe_deinit_appl();
    return 0;
  }
  const std::string rsc = std::string(install) + "/RSC/QeVecEdit";
  Program p;
  p.resource = qe_rs_loadA(rsc.c_str());
  if (p.resource < 0) {
    qe::dialogbox_as_is("Can't open " + rsc, kMessageSymbol, kMessageFlags, -1, -1);
    qe_deinit_appl();
    return 0;
  }
  qe_set_task_icon(2, p.resource, -7, 8);
  const CommandLine cl = parse_command_line(argc, args.data());
  FileState& fs = file_state();
  fs.work_mode = fs.suspended = cl.temp;
  // The caption and the saves name the file given, the work file too.
  if (!cl.file.empty()) fs.name = utf16(cl.file);
  if (cl.show && !cl.file.empty() && !preview(cl.file)) {
    qe_deinit_appl();
    return 0;
  }
  p.state = new vecedit_state{};
  vecedit_state_init(*p.state);
  start(p, cl);
  Qe_event ev{};
  while (p.running) {
    vecedit_state& s = *p.state;
    figure_created() = false;
    int x = 0, y = 0, b1 = 0, b2 = 0, b3 = 0;
    if (right_click_pending()) {
      vecedit_pointer_state(&x, &y, &b1, &b2, &b3);
      vecedit_pointer_idle(s, x, y, b1, 1, 0);
      continue;
    }
    int e = -1;
    if (!take_deferred_event(&e, &ev)) {
      e = qe_check_event();
      qe_get_event_info(&ev);
    }
    const int over = vecedit_pointer_state(&x, &y, &b1, &b2, &b3);
    // A press on the chart is worked while it lasts; an event read meanwhile
    // waits for the next pass.
    if (!over && property_animation_active(s) && chart_press(s)) {
      if (e != -1) defer_event(e, ev);
      continue;
    }
    if (e == -1) {
      if (over) vecedit_pointer_idle(s, x, y, b1, b3, 0);
      else tsleep(10);
      continue;
    }
    vecedit_current_event() = ev;
    // An event without a key word (-1) holds no Shift or Ctrl.
    vecedit_event_keys() = ev.button < 0 ? 0 : ev.button;
    if (e == -32 && ev.object == 0) e = 0;
    // The right button on the canvas opens its menu.
    if (e == -34 && ev.object == 0) {
      vecedit_pointer_idle(s, x, y, b1, 1, 0);
      continue;
    }
    if (e == 0) {
      if (ev.doubleclick > 0) vecedit_pointer_idle(s, x, y, 0, 0, 1);
      const int r = vecedit_click(s);
      if (r == 21) {
        e = kToolSelect;
      } else if (r == 1 || r > 0 || r == kClose || r == kKeyEvent) {
        if (r != 1) e = r;
      } else {
        continue;
      }
      if (e == 0) continue;
    }
    if (e == kToolLine || e == kToolRect || e == kToolArc || e == kToolPolyline || e == kToolCurve ||
        e == kToolTextBox || e == kToolSelect || e == kToolPicture) {
      if (vecedit_editor_mode() == 2) {
        vecedit_set_mode(s, 1);
      }
      if (!figure_created()) {
        vecedit_reset_settings(s);
        vecedit_edit(s, 0x100, 0);
      }
    }
    if (e == kKeyEvent && ev.button == 127 && ev.object == kElementList) {
      vecedit_delete_at(s, ev.source_pos, 1);
      continue;
    }
    e = translate_key(e, ev.object, ev.button);
    show_tool_help(e);
    dispatch(p, e, ev);
    if (s.object && s.object->lists) s.object->lists[0].count = 0;
    qe_set_handling(0, 189, QE_SELECTABLE, s.count > 0);
  }
  finish(p);
  return 0;
}

}  // namespace qe::vecedit
