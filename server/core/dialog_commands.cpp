// Message boxes: the layout words of a box and the box window itself, built
// as a tree of a temporary resource of the asking task.
#include "server/core/modal_focus.h"
#include "server/core/dialog_commands.h"

#include <algorithm>
#include <cstdio>

#include "library/transport/api_area.h"
#include "server/core/dialog_text.h"
#include "server/core/server.h"
#include "server/core/standin_server.h"
#include "server/objects/language_tables.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/diff_draw.h"
#include "server/forms/form_draw.h"
#include "server/forms/placement.h"
#include "server/forms/window_records.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int32_t kMaxLines = 1000;
constexpr int32_t kListLines = 20;
constexpr int32_t kTopmost = 0x100000;
constexpr int32_t kDefaultIcon = 11;
constexpr uint32_t kWindowDialogueBox = 0x800;

// The dialogue font made current: -1 keeps the current height or type; a
// height below 8 loads as 8; types from 0xffffff00 count as their low byte.
void select_dialog_font(const DialogDesign& dd) {
  const FontState& f = font_state();
  int height = dd.font_height == -1 ? f.height : dd.font_height;
  height = std::max(height, 8);
  int32_t type = dd.font_type == -1 ? f.type : dd.font_type;
  if (uint32_t(type) >= 0xffffff00u) type &= 0xff;
  (void)LoadFont(height, nullptr, type);
}

void font_cell(int32_t* line_height, int32_t* char_width) {
  const FontState& f = font_state();
  int32_t cw = f.char_width, lh = f.line_height;
  (void)get_font_metrics(f.height, f.type, &cw, &lh, nullptr);
  *line_height = lh > 0 ? lh : f.height;
  *char_width = cw > 0 ? cw : std::max(f.height / 2, 1);
}

int32_t widest_line(const std::vector<std::u16string>& lines) {
  int32_t w = 0;
  for (const std::u16string& l : lines)
    if (!l.empty()) w = std::max(w, text_width(reinterpret_cast<const qe_wchar*>(l.c_str())));
  return w;
}

// The icon number a client asks for: 0x80nn is nn; outside -1..39 icon 11.
int32_t icon_number(int32_t icon, bool* topmost) {
  *topmost = icon >= kTopmost;
  if (*topmost) icon &= ~kTopmost;
  if ((icon & 0xff00) == 0x8000) icon &= 0xff;
  return icon < -1 || icon > 39 ? kDefaultIcon : icon;
}

std::u16string task_name(int32_t task) {
  task_entry* t = qe_get_task_table();
  if (!t || task < 0 || task >= qe_get_max_tasks()) return {};
  std::u16string name;
  for (const qe_wchar* c = t[task].name; *c && name.size() < 127; ++c) name += char16_t(*c);
  return name;
}

// Builds the box's objects into tree `t`; the layout words are `w`.
class BoxBuilder {
 public:
  BoxBuilder(int32_t tree, const int32_t* w) : tree_(tree), w_(w) {}
  obj_rec* add(int16_t type, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t n = obj_insert(tree_, type, 0, ++number_, nullptr, -1, -1);
    obj_rec* o = n < 0 ? nullptr : find_obj(tree_, n);
    if (!o) return nullptr;
    o->x = x, o->y = y, o->width = width, o->height = height;
    o->refer_to_obj = o->refer_to_nr = -1;
    return o;
  }
  void icon(int32_t number) {
    if (obj_rec* o = add(QE_ICON, w_[4], w_[5], w_[6], w_[7])) {
      o->attr = 0x2000008;
      o->structur = int16_t(number);  // the server's icon of that number
    }
  }
  void buttons(const int32_t* types, int32_t n, bool plain) {
    for (int32_t i = 0; i < n; ++i) {
      obj_rec* o = add(int16_t(types[i]), w_[13 + i], w_[16], w_[17], w_[18]);
      if (!o) continue;
      o->design = 3;
      o->color = o->font_fcolor = 0xff;
      o->attr = plain ? 2 : 0x100001;
      o->handle = 0x9 | (i == n - 1 ? 0x1000400u : 0u);  // the last: default, with the focus
    }
  }
  void text_lines(const std::vector<std::u16string>& lines, int32_t line_height, int32_t sw) {
    int32_t y = w_[20];
    for (const std::u16string& l : lines) {
      obj_rec* o = add(QE_TEXT, w_[19], y, std::max(w_[2] - w_[19] - 4, 1), line_height);
      if (!o) return;
      o->design = 0xff;
      o->attr = 0x2001000;
      o->color = 0xff;
      set_obj_text(o, l.c_str());
      if (sw >= 640) y -= line_height + 1;
      else y -= l.empty() ? line_height / 2 : line_height;
    }
  }
  void list(const std::vector<std::u16string>& lines) {
    obj_rec* o = add(QE_L_BOX, w_[8], w_[9], w_[10], w_[11]);
    if (!o) return;
    o->design = 8;
    o->handle |= 0x1;
    o->attr = 0x2000000;
    std::u16string all;
    for (const std::u16string& l : lines) all += l + u"\n";
    set_obj_text(o, all.c_str());
  }

 private:
  int32_t tree_;
  const int32_t* w_;
  int32_t number_ = 0;
};

void fill_box(int32_t tree, const int32_t* w, const int32_t* types, int32_t n, int32_t icon,
              const std::vector<std::u16string>& lines, int32_t line_height) {
  const DialogDesign& dd = dialog_design();
  const int32_t sw = display_size().max_x;
  BoxBuilder b(tree, w);
  if (icon >= 0) b.icon(icon);
  b.buttons(types, n, dd.plain_buttons);
  if (int32_t(lines.size()) > kListLines) {
    b.list(lines);
    return;
  }
  if (dd.caption_mode != 0) {
    if (obj_rec* f = b.add(QE_GROUP_BOX, w[8], w[9], w[10], w[11])) {
      f->design = dd.caption_mode == 2 ? 210 : 15;
      f->color = uint8_t(w[12]);
    }
  } else if (dd.separator_line) {
    (void)b.add(QE_H_LINE, w[19], dd.button_height / 4 + w[18] + w[16], w[2], 1);
  }
  b.text_lines(lines, line_height, sw);
}

// The window record of a box: a new tree of the task's temporary resource,
// or the reused box's tree emptied; its number, -1 on failure.
int32_t box_tree(int32_t owner, window_rec* reuse, bool topmost) {
  if (reuse) {
    obj_rec* head = reuse->tree;
    if (!head) return -1;
    const int32_t t = reuse->tree_number;
    while (head[1].typ != QE_END_OF_TREE)
      if (obj_delete_rec(&head[1], 0) != 0) break;
    return t;
  }
  char name[32];
  std::snprintf(name, sizeof name, "temp%ld", long(owner));
  const int32_t n = rs_creat(name, owner, 0);
  if (n < 0 || rs_change(n) < 0) return -1;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  obj_rec* head = t < 0 ? nullptr : find_obj(t, -1);
  if (!head) return -1;
  head->attr = 0x22 | (topmost ? kTopmost : 0);
  head->handle = 0x200;  // centred
  head->structur = 2;    // a dialogue window
  head->position = 0;
  head->design = 2;
  head->x = head->y = 0;
  return t;
}

// The owner's topmost record, which decides whether the box has a parent.
const window_rec* owner_window(int32_t owner) {
  return topmost_window([owner](const window_rec& w) { return w.task == owner && w.tree; });
}

// The window a new box opens over: the last window of the owner's list
// while it is still open (else its topmost record's); 0 without either.
int32_t parent_window(int32_t owner) {
  const window_rec* top = owner_window(owner);
  if (!top) return 0;
  const TaskWindowList* list = task_window_list(owner);
  const int32_t n = list ? std::min(list->count, kRememberedWindows) : 0;
  if (n > 0 && find_window_by_handle(list->window[n - 1])) return list->window[n - 1];
  return top->window;
}

}  // namespace

DialogDesign& dialog_design() {
  static DialogDesign d;
  return d;
}

std::vector<std::u16string> dialog_lines(const std::u16string& text, int32_t limit) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (size_t i = 0; i < text.size() && int32_t(lines.size()) < limit; ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty() && int32_t(lines.size()) < limit) lines.push_back(std::move(line));
  return lines;
}

int32_t calculate_dialogbox(const char16_t* text, int32_t icon, int32_t n, int32_t* layout, int32_t lines,
                            int32_t widest) {
  DialogDesign& dd = dialog_design();
  if (dd.caption_mode == 1) dd.caption_mode = 2;
  select_dialog_font(dd);
  if (text && (*text || lines > 0)) {
    const std::vector<std::u16string> split = dialog_lines(text, kMaxLines);
    lines = int32_t(split.size());
    widest = widest_line(split);
  }
  const DisplaySize screen = display_size();
  DialogMetrics d;
  d.sw = screen.max_x, d.sh = screen.max_y;
  d.margin = dd.margin & 0xff;
  d.button_width = dd.button_width, d.button_height = dd.button_height;
  d.placement = dd.placement;
  d.caption_mode = dd.caption_mode;
  d.frame_color = dd.frame_color, d.window_color = dd.window_color;
  d.font_height_value = dd.font_height, d.font_type_value = dd.font_type;
  font_cell(&d.line_height, &d.char_width);
  d.icon = icon >= 0;
  d.buttons = std::clamp(n, 0, 3);
  d.lines = std::max(lines, 0), d.widest = std::max(widest, 0);
  layout_dialog(d, layout);
  return 0;
}

int32_t draw_dialogbox(const char16_t* text, int32_t icon, int32_t b1, int32_t b2, int32_t b3,
                       const char16_t* caption, int32_t owner, int32_t line_limit, int32_t reuse) {
  if (exclusive_window()) refocus_modal_window();
  window_rec* again = nullptr;
  if (reuse) {
    again = find_window_by_handle(reuse);
    if (!again || !again->tree) return -1;
  }
  RscScope keep;
  if (again && again->tree) {
    // The reused box's tree lives in the resource its window shows; it is
    // drawn again in the default language.
    make_resource_current(again->resource);
    change_language(server_state().language);
  }
  bool topmost = false;
  icon = icon_number(icon, &topmost);
  int32_t types[3] = {b1, b2, b3};
  const int32_t n = normalize_dialog_buttons(&types[0], &types[1], &types[2]);
  const int32_t limit = line_limit > 0 ? std::min(line_limit, kMaxLines) : kMaxLines;
  const std::vector<std::u16string> lines = dialog_lines(text ? text : u"", limit);
  int32_t w[kDialogLayoutWords];
  select_dialog_font(dialog_design());  // the lines are measured in the dialogue font
  const int32_t widest = widest_line(lines);
  (void)calculate_dialogbox(nullptr, icon, n, w, int32_t(lines.size()), widest);
  int32_t line_height = 0, char_width = 0;
  font_cell(&line_height, &char_width);
  const int32_t t = box_tree(owner, again, topmost);
  obj_rec* head = t < 0 ? nullptr : find_obj(t, -1);
  if (!head) return -1;
  if (!again) head->color = dialog_design().own_window_color ? 0xff : uint8_t(w[24]);
  head->width = w[2], head->height = w[3];
  head->design_rect[2] = w[2], head->design_rect[3] = w[3];
  fill_box(t, w, types, n, icon, lines, line_height);
  std::u16string title = caption && *caption ? std::u16string(caption) : std::u16string();
  if (title.empty() && dialog_design().default_caption) title = task_name(owner);
  if ((head = find_obj(t, -1)) && !title.empty()) set_obj_text(head, title.c_str());
  if (again) {
    (void)diff_draw(t, owner);
    return reuse;
  }
  // The temporary resource was made in the owner's language (or the
  // default one); the box opens over the parent and, over a shown parent or
  // none, stays on top.
  const int32_t parent = parent_window(owner);
  const window_rec* shown = parent ? find_window_by_handle(parent) : nullptr;
  if (head && (!shown || shown->display_state != 2)) head->attr |= kTopmost;
  const int32_t opened = parent ? form_draw(t, owner, parent, kFormOwner, -1) : form_draw(t, owner, -1, 0, -1);
  if (opened <= 0) return -1;
  if (window_rec* r = find_window_by_handle(opened)) r->flags |= kWindowDialogueBox;
  return opened;
}

}  // namespace qe
