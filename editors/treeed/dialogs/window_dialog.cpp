#include "editors/treeed/dialogs/window_dialog.h"

#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "editors/treeed/treeed_workarea.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"

namespace qe::treeed {
namespace {

constexpr int kT = kWindowDialogTree;
enum : int {
  kPages = 3, kNameAnchor = 2, kGeometryAnchor = 8, kGridPages = 704, kModal = 133, kTopmost = 157,
  kDefaultButton = 83, kAllKeys = 165, kFocusConsent = 186, kOwnEvents = 248, kHotkeys = 537,
  kScaled = 538, kNotScaled = 539, kNoFrame = 541, kKeepPlace = 520, kKeepTitle = 278, kShadow = 203,
  kMovable = 158, kTitleBar = 107, kCloseBox = 150, kMaximiseBox = 151, kMinimiseBox = 134, kCaption = 407,
  kFrameNone = 307, kFrame1 = 306, kFrame2 = 935, kBackgroundAnchor = 350, kFourthAnchor = 447,
  kMode1 = 578, kMode2 = 579, kMode17 = 738, kMode18 = 739, kGridFirst = 449, kGridFirstText = 408,
  kGridSecond = 589, kGridSecondText = 540, kGridShown = 504, kGridDots = 505, kGridLine = 506,
  kGridDot = 507, kGridLineLabel = 465, kGridDotLabel = 411, kGridStart = 448, kGridEnd = 590,
  kActionLists = 974, kActionListNames = 161, kActionList = 983, kActionAdd = 975, kActionDelete = 980, kActionEdit = 979,
  kActionUp = 981, kActionDown = 982, kActionsPage = 5,
};
constexpr uint32_t kTitleElements = 0x2 | 0x4 | 0x2000;
constexpr int32_t kListOffers[3] = {0xB0000, 0, 0xA4000};

Object window_record(int tree) {
  CurrentResource work(editor().work);
  Object w{};
  qe_get_obj_desc(tree, -1, &w);
  return w;
}

void write_window(int tree, const Object& w) {
  CurrentResource work(editor().work);
  qe_set_obj_desc(tree, -1, &w);
}

int copy_resource() { return dialog_controls().resource; }

std::u16string number_text(int32_t v) {
  const std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

int32_t slider_position(int object) {
  int length = 0, position = 0;
  qe_get_slider(kT, object, &length, &position);
  return position;
}

program_action* copy_actions(const program_action* from, int32_t count) {
  if (!from || count <= 0) return nullptr;
  auto* to = static_cast<program_action*>(qe_alloc(static_cast<long>(sizeof(program_action)) * count));
  if (!to) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const program_action& a = from[i];
    program_action& b = to[i];
    b = a;
    b.command = hmied::heap_text(a.command);
    b.password = hmied::heap_text(a.password);
    b.arguments = nullptr;
    if (a.arguments && a.argument_count > 0) {
      b.arguments = static_cast<char**>(qe_alloc(static_cast<long>(sizeof(char*)) * a.argument_count));
      for (int32_t k = 0; b.arguments && k < a.argument_count; ++k) b.arguments[k] = hmied::heap_text(a.arguments[k]);
      if (!b.arguments) b.argument_count = 0;
    }
  }
  return to;
}

// The open dialog's hold on the project's record of the window.
struct WindowLists {
  hmi_window* window = nullptr;
  program_action* kept[3] = {nullptr, nullptr, nullptr};
  int32_t kept_count[3] = {0, 0, 0};
  int line = -1;
};

int32_t project_resource() {
  const int r = hmied::hmi_editor().resource;
  return r >= 0 ? r : editor().opt.resource;
}

hmi_window* find_window(hmi_project* p, int tree) {
  for (int32_t w = 0; p && p->windows && w < p->window_count; ++w)
    if (p->windows[w].window_id == tree && p->windows[w].resource_id == project_resource()) return &p->windows[w];
  return nullptr;
}

program_action** list_of(hmi_window* w, int line, int32_t** count) {
  switch (line) {
    case 0: *count = &w->initial_count; return &w->initial;
    case 1: *count = &w->loop_count; return &w->loop;
    default: *count = &w->final_count; return &w->final;
  }
}

void open_action_list(WindowLists& lists) {
  if (!lists.window) return;
  const int line = qe_get_pos(kT, kActionLists);
  if (line < 0 || line > 2) return;
  lists.line = line;
  int32_t* count = nullptr;
  program_action** actions = list_of(lists.window, line, &count);
  hmied::hmi_action_list_open(kListOffers[line], copy_resource(), kT, kActionList, kActionAdd, kActionDelete,
                              kActionEdit, kActionUp, kActionDown, actions, count, editor().designer_forms);
}

bool has_caption(int tree) {
  CurrentResource work(editor().work);
  QuietErrors quiet;
  char16_t b[1024] = {};
  qe_get_captionW(tree, -1, b);
  b[1023] = 0;
  return b[0] != 0;
}

// The mode selector of the fourth colour as ext_data[3] stores it.
uint8_t extra_mode_code() {
  if (switch_on(kT, kMode2)) return 2;
  if (switch_on(kT, kMode18)) return 18;
  if (switch_on(kT, kMode17)) return 17;
  return 1;
}

int32_t palette_colour(int32_t v) { return v > 149 && v != 254 ? -1 : v; }

void apply_elements(int tree, int event) {
  Object w = window_record(tree);
  bool any = false;
  const int switches[3] = {kCloseBox, kMaximiseBox, kMinimiseBox};
  const uint32_t bits[3] = {0x2, 0x4, 0x2000};
  uint32_t el = static_cast<uint16_t>(w.elements) & ~(kTitleElements | 0x10u);
  for (int i = 0; i < 3; ++i)
    if (switch_on(kT, switches[i])) el |= bits[i], any = true;
  // A box needs the title bar it sits in.
  if (any) set_switch_on(kT, kTitleBar, true);
  if (any || switch_on(kT, kTitleBar)) el |= 0x10;
  w.elements = static_cast<int16_t>(el);
  if (event == kTitleBar) w.attr &= ~0x2000000u;
  set_element_switches(switch_on(kT, kTitleBar));
  write_window(tree, w);
}

void show_colour_mode(uint8_t code) {
  const int on = code == 2 ? kMode2 : code == 1 ? kMode1 : code == 18 ? kMode18 : kMode17;
  set_switch_on(kT, on, true);
}

bool decoupled(int tree) { return (window_record(tree).ext_data[5] & 2) != 0; }

void on_grid_event(int tree, int code) {
  switch (code) {
    case kGridFirst: {
      const int32_t v = slider_position(kGridFirst);
      set_field_text(kT, kGridFirstText, number_text(v));
      const bool apart = decoupled(tree);
      if (!apart) qe_set_slider(kT, kGridSecond, 255, v);
      window_grid_setting(tree, v, 1);
      if (!apart) {
        set_field_text(kT, kGridSecondText, number_text(v));
        window_grid_setting(tree, v, 11);
      }
      break;
    }
    case kGridSecond: {
      const int32_t v = slider_position(kGridSecond);
      set_field_text(kT, kGridSecondText, number_text(v));
      window_grid_setting(tree, v, 11);
      break;
    }
    case kGridShown: {
      const bool on = switch_on(kT, kGridShown);
      window_grid_setting(tree, on ? 1 : 0, 2);
      if (on && switch_on(kT, kNoFrame)) set_switch_on(kT, kNoFrame, false);
      grey_control(kT, kGridLineLabel, !on);
      enable_control(kT, kGridLine, on);
      break;
    }
    case kGridDots: {
      const bool on = switch_on(kT, kGridDots);
      window_grid_setting(tree, on ? 1 : 0, 3);
      grey_control(kT, kGridDotLabel, !on);
      enable_control(kT, kGridDot, on);
      break;
    }
    case kGridLine:
    case kGridDot: {
      const int p = qe_get_pos(kT, code);
      window_grid_setting(tree, p <= 0 ? -1 : p - 1, code == kGridLine ? 7 : 6);
      break;
    }
    case kGridPages: {
      const int page = qe_get_pos(kT, kGridPages);
      if (page == 0) window_grid_setting(tree, 0, 5);
      else window_grid_setting(tree, slider_position(kGridFirst), 9);
      show_grid_settings(tree, page == 0 ? 0 : 1);
      break;
    }
    default: break;
  }
}

void on_window_event(int tree, WindowLists& lists, int code) {
  CurrentResource copy(copy_resource());
  const Qe_event& ev = treeed_event_record();
  if (lists.window && lists.line >= 0 && ev.rsc == copy_resource()) {
    if (hmied::hmi_action_list_event(code) == -1) return;
  }
  Editor& ed = editor();
  switch (code) {
    case kTitleBar:
    case kCloseBox:
    case kMaximiseBox:
    case kMinimiseBox: apply_elements(tree, code); return;
    case kCaption: {
      const std::u16string caption = field_text(kT, kCaption, 1000);
      CurrentResource work(ed.work);
      qe_set_captionW(tree, -1, u"%s", caption.c_str());
      return;
    }
    case kHotkeys: {
      CurrentResource work(ed.work);
      // The switch says hotkeys are given; the bit says they are not.
      const bool on = [&] {
        CurrentResource c(copy_resource());
        return switch_on(kT, kHotkeys);
      }();
      qe_set_handling(tree, -1, 0x20000000, on ? 0 : 1);
      return;
    }
    case kNoFrame: {
      Object w = window_record(tree);
      if (switch_on(kT, kNoFrame)) {
        w.attr |= 0x800;
        w.handle &= ~0x40000u;
        w.elements = static_cast<int16_t>(static_cast<uint16_t>(w.elements) & ~(0x2u | 0x4u | 0x10u | 0x20u | 0x2000u));
        ed.saved.elements_10 = false;
        {
          CurrentResource work(ed.work);
          qe_set_captionA(tree, -1, "");
        }
        write_window(tree, w);
      } else {
        w.attr &= ~0x800u;
        write_window(tree, w);
      }
      set_title_controls(w.attr, switch_on(kT, kTitleBar));
      return;
    }
    case kMode1:
    case kMode2:
    case kMode17:
    case kMode18: window_grid_setting(tree, code, 10); return;
    case 9001: {
      Object w = window_record(tree);
      const int32_t c = palette_colour(dialog_controls().colour[static_cast<int>(Swatch::kBackground)]);
      w.color = static_cast<uint8_t>(c);
      write_window(tree, w);
      return;
    }
    case 9006: {
      Object w = window_record(tree);
      const int32_t c = palette_colour(dialog_controls().colour[static_cast<int>(Swatch::kFourth)]);
      w.ext_data[2] = static_cast<uint8_t>(c);
      w.ext_data[3] = extra_mode_code();
      write_window(tree, w);
      return;
    }
    case kActionLists: open_action_list(lists); return;
    case kPages:
      if (qe_get_pos(kT, kPages) == kActionsPage) open_action_list(lists);
      return;
    default: on_grid_event(tree, code); return;
  }
}

bool on_window_ok(int tree, DialogRun& run) {
  Editor& ed = editor();
  Object w = window_record(tree);
  CurrentResource copy(copy_resource());
  const bool title = switch_on(kT, kTitleBar);
  uint32_t attr = w.attr & ~(0x80000000u | 0x100000u | 0xE000u | 0x20u);
  if (switch_on(kT, kScaled)) attr |= 0x20;
  if (switch_on(kT, kNoFrame) && qe_get_pos(kT, kGridPages) == 0 && !switch_on(kT, kGridShown)) attr |= 0x800;
  if (switch_on(kT, kKeepPlace)) attr |= 0x100000;
  if (switch_on(kT, kShadow)) attr |= 0x2000;
  if (switch_on(kT, kFrame1)) attr |= 0xC000;
  if (switch_on(kT, kFrame2)) attr |= 0x8000C000u;
  const bool no_title = (attr & 0x800) != 0;
  uint32_t handle = 0x40201;
  if (switch_on(kT, kDefaultButton)) handle |= 0x1000000;
  if (switch_on(kT, kAllKeys)) handle |= 0x4000000;
  if (switch_on(kT, kFocusConsent)) handle |= 0x8000000;
  if (!switch_on(kT, kHotkeys)) handle |= 0x20000000;
  if (switch_on(kT, kOwnEvents)) handle |= 0x2000000;
  if (no_title) handle &= ~0x40000u;
  uint32_t el = static_cast<uint16_t>(w.elements) & ~(0x2u | 0x4u | 0x10u | 0x20u | 0x2000u);
  if (!no_title) {
    if (switch_on(kT, kCloseBox)) el |= 0x2;
    if (switch_on(kT, kMaximiseBox)) el |= 0x4;
    if (switch_on(kT, kMinimiseBox)) el |= 0x2000;
    if ((el & kTitleElements) || title) el |= 0x10;
  }
  ed.saved.attr_2 = switch_on(kT, kModal);
  ed.saved.elements_10 = title && !no_title;
  ed.saved.handle_200 = switch_on(kT, kMovable);
  ed.saved.handle_40000 = switch_on(kT, kKeepTitle) && !no_title;
  ed.saved.attr_200 = switch_on(kT, kTopmost);
  const std::u16string caption = field_text(kT, kCaption, 1000);
  w.handle = handle, w.attr = attr, w.elements = static_cast<int16_t>(el);
  read_geometry_block(kT, w);
  int32_t ox = 0, oy = 0;
  work_area_origin(w, &ox, &oy);
  w.x += ox, w.y += oy;
  {
    CurrentResource work(ed.work);
    // A caption brings its title bar: the record is written after it.
    if (!caption.empty() && !no_title) qe_set_captionW(tree, -1, u"%s", caption.c_str());
    else qe_set_captionA(tree, -1, "");
    qe_set_obj_desc(tree, -1, &w);
    qe_flush();
  }
  (void)run;
  ed.changed = true;
  return true;
}

void fill_window_dialog(int tree, DialogRun& run) {
  Editor& ed = editor();
  const Object w = window_record(tree);
  add_name_block(kT, kNameAnchor, kPages, 0, tree, -1);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, tree, -1);
  set_dialog_caption(kT, &w);
  // The window's three program-action lists, chosen by line: nothing can be
  // chosen in an empty list.
  std::u16string names[3];
  {
    CurrentResource forms(ed.editor_forms);
    for (int i = 0; i < 3; ++i) {
      std::vector<char16_t> text(2048, 0);
      qe_get_textW(QE_TEXT_POOL, kActionListNames + i, text.data(), -1);
      text.back() = 0;
      names[i] = text.data();
    }
  }
  CurrentResource copy(run.copy);
  const char16_t* action_lists[3] = {names[0].c_str(), names[1].c_str(), names[2].c_str()};
  qe_set_listW(kT, kActionLists, action_lists, 3, 0, nullptr, 1);
  dialog_controls().extended_palette = true;
  const int page = (w.attr & 0x1000) ? 1 : 0;
  qe_set_pos(kT, kGridPages, page);
  show_grid_settings(tree, page);
  set_switch_on(kT, kModal, ed.saved.attr_2);
  set_switch_on(kT, kDefaultButton, w.handle & 0x1000000);
  set_switch_on(kT, kAllKeys, w.handle & 0x4000000);
  set_switch_on(kT, kFocusConsent, w.handle & 0x8000000);
  set_switch_on(kT, kOwnEvents, w.handle & 0x2000000);
  set_switch_on(kT, kHotkeys, !(w.handle & 0x20000000));
  set_switch_on(kT, (w.attr & 0x20) ? kScaled : kNotScaled, true);
  set_switch_on(kT, kNoFrame, w.attr & 0x800);
  set_switch_on(kT, kTopmost, ed.saved.attr_200);
  set_switch_on(kT, kKeepPlace, w.attr & 0x100000);
  set_switch_on(kT, kKeepTitle, ed.saved.handle_40000);
  set_switch_on(kT, kShadow, w.attr & 0x2000);
  set_switch_on(kT, kMovable, ed.saved.handle_200);
  const uint16_t el = static_cast<uint16_t>(w.elements);
  bool title = ed.saved.elements_10 || (el & kTitleElements) || has_caption(tree);
  if (w.attr & 0x800) title = false;
  set_switch_on(kT, kTitleBar, title);
  if (title) {
    set_switch_on(kT, kCloseBox, el & 0x2);
    set_switch_on(kT, kMaximiseBox, el & 0x4);
    set_switch_on(kT, kMinimiseBox, el & 0x2000);
  }
  {
    char16_t caption[1024] = {};
    {
      CurrentResource work(ed.work);
      QuietErrors quiet;
      qe_get_captionW(tree, -1, caption);
    }
    caption[1023] = 0;
    set_field_text(kT, kCaption, caption);
  }
  set_title_controls(w.attr, title);
  const uint32_t frame = w.attr & 0x8000C000u;
  set_switch_on(kT, frame == 0x8000C000u ? kFrame2 : frame == 0xC000 ? kFrame1 : kFrameNone, true);
  const Object bg = record_of_template(428);
  (void)bg;
  Object a{};
  qe_get_obj_desc(kT, kBackgroundAnchor, &a);
  add_colour_swatch(Swatch::kBackground, kT, kPages, 2, a.x + a.width + 8, a.y, w.color == 255 ? -1 : w.color);
  qe_get_obj_desc(kT, kFourthAnchor, &a);
  add_colour_swatch(Swatch::kFourth, kT, kPages, 2, a.x + a.width + 8, a.y,
                    w.ext_data[2] == 255 ? -1 : w.ext_data[2]);
  show_colour_mode(w.ext_data[3]);
}

}  // namespace

int window_grid_setting(int tree, int32_t value, int kind) {
  Object w = window_record(tree);
  const bool had = (w.attr & 0x1000) != 0;
  if (kind != 10) w.attr |= 0x1000;
  bool common = true;
  int result = 0;
  auto nibble = [](int32_t v) { return static_cast<uint8_t>(v == -1 ? 0xF : v & 0xF); };
  switch (kind) {
    case 1: w.ext_data[4] = static_cast<uint8_t>(value); break;
    case 2:
      if (value) w.attr &= ~0x800u;
      else w.attr |= 0x800u;
      break;
    case 3: w.ext_data[5] = static_cast<uint8_t>(value ? w.ext_data[5] | 4 : w.ext_data[5] & ~4); break;
    case 5:
      if (value == 0) {
        w.ext_data[5] &= static_cast<uint8_t>(~1);
        w.attr &= ~0x1000u;
        write_window(tree, w);
        return 0;
      }
      break;
    case 6: w.ext_data[7] = static_cast<uint8_t>((w.ext_data[7] & 0x0F) | nibble(value) << 4); break;
    case 7: w.ext_data[7] = static_cast<uint8_t>((w.ext_data[7] & 0xF0) | nibble(value)); break;
    case 8: w.design = static_cast<uint8_t>(value == -1 ? 15 : value); break;
    case 9:
      if (w.ext_data[5] & 1) return 0;
      w.ext_data[4] = 100, w.ext_data[5] = 5, w.ext_data[7] = 0xFF;
      write_window(tree, w);
      show_grid_settings(tree, -1);
      return 0;
    case 10:
      w.ext_data[3] = value == 579 ? 2 : value == 739 ? 18 : value == 738 ? 17 : 1;
      common = had;
      break;
    case 11: {
      const int8_t before = w.position;
      w.position = static_cast<int8_t>(value);
      if (static_cast<uint8_t>(w.position) != w.ext_data[4]) w.ext_data[5] |= 2;
      result = before != w.position ? 1 : 0;
      break;
    }
    default: break;
  }
  if (common) w.ext_data[5] = static_cast<uint8_t>(w.ext_data[4] != 0xFF ? w.ext_data[5] | 1 : w.ext_data[5] & ~1);
  write_window(tree, w);
  return result;
}

void show_grid_settings(int tree, int lock) {
  const Object w = window_record(tree);
  DialogControls& dc = dialog_controls();
  if (dc.resource < 0) return;
  CurrentResource copy(dc.resource);
  const int32_t first = (w.ext_data[5] & 1) ? w.ext_data[4] : 255;
  const int32_t second = (w.ext_data[5] & 2) ? static_cast<uint8_t>(w.position) : first;
  qe_set_slider(kT, kGridFirst, 255, first);
  set_field_text(kT, kGridFirstText, number_text(first));
  qe_set_slider(kT, kGridSecond, 255, second);
  set_field_text(kT, kGridSecondText, number_text(second));
  set_switch_on(kT, kGridShown, !(w.attr & 0x800));
  set_switch_on(kT, kGridDots, w.ext_data[5] & 4);
  const int low = w.ext_data[7] & 0xF;
  qe_set_pos(kT, kGridLine, low == 15 ? 0 : low + 1);
  qe_set_pos(kT, kGridDot, w.ext_data[7] >= 0xF0 ? 0 : (w.ext_data[7] >> 4) + 1);
  if (lock != 0 && lock != 1) return;
  // The grid controls lie together in the form, from its label to its end mark.
  bool inside = false;
  for (const Object& o : objects_of(kT)) {
    if (o.name == kGridStart) inside = true;
    if (!inside) continue;
    if (o.typ == 1) grey_control(kT, o.name, lock == 0);
    else enable_control(kT, o.name, lock == 1);
    if (o.name == kGridEnd) break;
  }
}

void set_title_controls(uint32_t attr, bool title_on) {
  const bool off = (attr & 0x800) != 0;
  const int controls[] = {kCaption, kTitleBar, kCloseBox, kMaximiseBox, kMinimiseBox, kKeepTitle};
  for (int c : controls) enable_control(kT, c, !off);
  if (off) {
    set_field_text(kT, kCaption, u"");
    set_switch_on(kT, kTitleBar, false);
    set_switch_on(kT, kKeepTitle, false);
    editor().saved.elements_10 = false;
    set_element_switches(false);
    return;
  }
  set_element_switches(title_on);
}

void set_element_switches(bool on) {
  for (int c : {kCloseBox, kMaximiseBox, kMinimiseBox, kCaption}) enable_control(kT, c, on);
  if (!on)
    for (int c : {kCloseBox, kMaximiseBox, kMinimiseBox}) set_switch_on(kT, c, false);
}

int window_properties_dialog(int tree) {
  Editor& ed = editor();
  WindowLists lists;
  hmi_project* p = ed.project;
  if (p) {
    lists.window = find_window(p, tree);
    if (!lists.window) {
      hmied::hmi_add_object(p, project_resource(), tree, -1);
      lists.window = find_window(p, tree);
    }
    if (lists.window) {
      for (int line = 0; line < 3; ++line) {
        int32_t* count = nullptr;
        program_action** actions = list_of(lists.window, line, &count);
        lists.kept[line] = copy_actions(*actions, *count);
        lists.kept_count[line] = lists.kept[line] ? *count : 0;
      }
    }
  }
  DialogSteps steps;
  steps.form_tree = kT;
  steps.name_check = DialogSteps::kNameIfGiven;
  steps.fill = [&](DialogRun& run) { fill_window_dialog(tree, run); };
  steps.on_event = [&](DialogRun&, int code) { on_window_event(tree, lists, code); };
  steps.on_ok = [&](DialogRun& run) { return on_window_ok(tree, run); };
  steps.on_end = [&](DialogRun& run) {
    // The list editor points into the record: unbound before it changes.
    hmied::hmi_action_list_open(0, -1, -1, -1, -1, -1, -1, -1, -1, nullptr, nullptr, -1);
    for (int line = 0; line < 3; ++line) {
      if (lists.window && run.end == -2) {
        int32_t* count = nullptr;
        program_action** actions = list_of(lists.window, line, &count);
        XML_FreeActions(*actions, *count);
        *actions = lists.kept[line];
        *count = lists.kept_count[line];
      } else if (lists.kept[line]) {
        XML_FreeActions(lists.kept[line], lists.kept_count[line]);
      }
      lists.kept[line] = nullptr;
    }
    dialog_controls().extended_palette = false;
    dialog_controls().caption_type = dialog_controls().caption_tree = -1;
  };
  // The whole window: Cancel puts its objects' look back too.
  return run_property_dialog(tree, -1, steps);
}

}  // namespace qe::treeed
