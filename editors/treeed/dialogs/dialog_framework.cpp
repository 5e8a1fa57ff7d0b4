#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_workarea.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text_internal.h"

namespace qe::treeed {
namespace {

constexpr int kLineOffset = 8;
constexpr int kWindowDialog = 18;
constexpr int kListBox = 6;

// Templates the wait and the blocks read back; the others are copied only.
constexpr int kStoredTemplates[] = {428, 420, 421, 422, 423, 429, 436, 446, 433, 438, 450, 454, 458, 954};

std::map<int, Object>& templates() {
  static std::map<int, Object> stored;
  return stored;
}

Object record_of(int tree, int object) {
  Object o{};
  o.name = -1;
  QuietErrors quiet;
  if (qe_get_obj_desc(tree, object, &o) < 0) o.name = -1;
  return o;
}

// Copies a template of tree 29 or 13; the new object, -1 when it failed.
int copy_template(int source_tree, int templ, int dialog_tree, int mode) {
  // A template the forms lack leaves its slot empty; no error box waits.
  QuietErrors quiet;
  const int r = qe_obj_copy(editor().editor_forms, source_tree, templ, dialog_controls().resource, dialog_tree, mode);
  return r < 0 || r == static_cast<int>(QE_FAILURE) ? -1 : r;
}

// The record y of a template placed in a block whose upper edge is `top`
// (y counts upwards; a record's y is its lower edge).
int32_t below(int32_t top, const Object& templ) { return top + templ.y; }

// An anchored block's template: left of the anchor plus 10, under it.
int place_under(int templ, int dialog_tree, const Object& anchor, int reg, int page) {
  const Object t = record_of_template(templ);
  return place_template_control(templ, dialog_tree, anchor.x + 10, below(anchor.y - kLineOffset, t), reg, page);
}

}  // namespace

// Records of templates that are copied only are read when placed.
Object record_of_template(int templ) {
  if (const Object* t = control_template(templ)) return *t;
  CurrentResource forms(editor().editor_forms);
  QuietErrors quiet;
  Object o{};
  o.name = -1;
  if (qe_get_obj_desc(kTemplateTree, templ, &o) != 1) o.name = -1;
  return o;
}

int copy_dialog_form(int form_tree) {
  Editor& ed = editor();
  const int copy = qe_rs_creat_copy(ed.editor_forms, form_tree);
  if (copy < 0) return -1;
  qe_pool_copy(QE_FONT_POOL, ed.work, copy, -1);
  dialog_controls().resource = copy;
  dialog_controls().tree = form_tree;
  return copy;
}

void load_control_templates() {
  CurrentResource forms(editor().editor_forms);
  QuietErrors quiet;
  templates().clear();
  for (int n : kStoredTemplates) {
    Object o{};
    if (qe_get_obj_desc(kTemplateTree, n, &o) == 1) templates()[n] = o;
  }
}

const Object* control_template(int number) {
  auto it = templates().find(number);
  return it == templates().end() ? nullptr : &it->second;
}

int refresh_validity_classes() {
  CurrentResource work(editor().work);
  // Classes the resource does not define are no error.
  QuietErrors quiet;
  int set = 0;
  for (int cls = '0'; cls <= '8'; ++cls) {
    char16_t table[260] = {};
    if (qe_get_etext_validW(cls, table) < 0) continue;
    bool any = false;
    for (int i = 0; i < 256 && !any; ++i) any = table[i] != 0;
    if (!any) continue;
    qe_set_etext_validW(cls, table);
    ++set;
  }
  return set;
}

int popup_entry_text(int tree, int object, char16_t* buffer, int icon_resource, int icon_tree, int icon) {
  if (!buffer) return 0;
  const int n = qe_make_text_iconW(buffer, icon_resource, icon_tree, icon);
  qe_get_textW(tree, object, buffer + (n > 0 ? n : 0), -1);
  return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

int place_template_control(int templ, int dialog_tree, int x_offset, int y, int anchor, int page) {
  DialogControls& dc = dialog_controls();
  if (dc.resource == -1) return -1;
  CurrentResource copy(dc.resource);
  const int n = copy_template(kTemplateTree, templ, dialog_tree, 257);
  if (n < 0) return -1;
  dc.tree = dialog_tree;
  Object o = record_of(dialog_tree, n);
  o.x += x_offset;
  o.y = y;
  o.refer_to_obj = static_cast<int16_t>(anchor);
  o.refer_to_nr = static_cast<int16_t>(page);
  // Hidden while it is written, so that it is not drawn half placed.
  o.attr |= 0x100;
  qe_set_obj_desc(dialog_tree, n, &o);
  qe_set_attr(dialog_tree, n, 0x100, 0);
  return n;
}

namespace {

void set_field_text(int dialog_tree, int field, const std::u16string& text) {
  if (field < 0) return;
  CurrentResource copy(dialog_controls().resource);
  qe_set_text_unformatedW(dialog_tree, field, text.c_str(), -1);
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The API page: a frame, the list and the manual button on page 10.
void add_api_objects(int dialog_tree, int reg) {
  DialogControls& dc = dialog_controls();
  CurrentResource copy(dc.resource);
  const Object r = record_of(dialog_tree, reg);
  if (r.name == -1) return;
  qe_set_pos(dialog_tree, reg, 0);
  int placed[3] = {-1, -1, -1};
  const int numbers[3] = {374, 375, 384};
  for (int i = 0; i < 3; ++i) {
    const int n = copy_template(kApiTree, numbers[i], dialog_tree, 0);
    if (n < 0) continue;
    placed[i] = n;
    Object o = record_of(dialog_tree, n);
    if (i == 0) o.x = r.x + 6, o.y = r.y + 6, o.width = r.width - 12, o.height = r.height - 24;
    if (i == 1) {
      o.x = r.x + 12, o.y = r.y + 12, o.width = r.width - 24, o.height = r.height - 36;
      // Its upper edge stays below the dialog's first line.
      if (o.y + o.height > -40) o.height = -40 - o.y;
    }
    if (i == 2) o.x = r.x + r.width - o.width - 4, o.y = r.y + r.height - o.height - 2;
    o.refer_to_obj = static_cast<int16_t>(reg);
    o.refer_to_nr = kApiPage;
    qe_set_obj_desc(dialog_tree, n, &o);
  }
  dc.api_list = placed[1];
  dc.manual_button = placed[2];
}

}  // namespace

void add_name_block(int dialog_tree, int anchor, int reg, int page, int tree, int object) {
  if (reg == -1) return;
  DialogControls& dc = dialog_controls();
  Object a{};
  {
    CurrentResource copy(dc.resource);
    a = record_of(dialog_tree, anchor);
  }
  Object edited{};
  std::u16string name;
  {
    CurrentResource work(editor().work);
    edited = record_of(tree, object);
    name = name_or_default(tree, object, edited);
  }
  dc.name_field = -1;
  place_under(462, dialog_tree, a, reg, page);
  dc.name_field = place_under(468, dialog_tree, a, reg, page);
  place_under(469, dialog_tree, a, reg, page);
  dc.number_field = place_under(470, dialog_tree, a, reg, page);
  set_field_text(dialog_tree, dc.name_field, name);
  set_field_text(dialog_tree, dc.number_field, widen(std::to_string(object == -1 ? tree : object)));
  add_api_objects(dialog_tree, reg);
  add_api_page(dialog_tree, reg, 1);
  if (dialog_tree == kWindowDialog) fill_api_list(dialog_tree, 13);
}

void add_geometry_block(int dialog_tree, int anchor, int reg, int page, int tree, int object) {
  if (reg == -1) return;
  DialogControls& dc = dialog_controls();
  Object a{};
  {
    CurrentResource copy(dc.resource);
    a = record_of(dialog_tree, anchor);
  }
  Object e{};
  {
    CurrentResource work(editor().work);
    e = record_of(tree, object);
  }
  if (e.typ == 13) {
    // The window is stored relative to the work area it is shown on.
    int32_t ox = 0, oy = 0;
    work_area_origin(e, &ox, &oy);
    e.x -= ox, e.y -= oy;
  }
  const int pairs[4][2] = {{476, 478}, {489, 496}, {497, 498}, {499, 500}};
  int* fields[4] = {&dc.x_field, &dc.y_field, &dc.width_field, &dc.height_field};
  const int32_t values[4] = {e.x, e.y, e.width, e.height};
  for (int i = 0; i < 4; ++i) {
    place_under(pairs[i][0], dialog_tree, a, reg, page);
    *fields[i] = place_under(pairs[i][1], dialog_tree, a, reg, page);
    set_field_text(dialog_tree, *fields[i], widen(std::to_string(values[i])));
  }
}

void read_geometry_block(int dialog_tree, Object& record) {
  DialogControls& dc = dialog_controls();
  CurrentResource copy(dc.resource);
  int32_t* out[4] = {&record.x, &record.y, &record.width, &record.height};
  const int fields[4] = {dc.x_field, dc.y_field, dc.width_field, dc.height_field};
  for (int i = 0; i < 4; ++i) {
    if (fields[i] < 0) continue;
    char text[64] = {};
    qe_get_textA(dialog_tree, fields[i], text, -1);
    *out[i] = static_cast<int32_t>(std::atol(text));
  }
}

void add_help_block(int dialog_tree, int anchor, int reg, int page, int tree, int object) {
  if (reg == -1) return;
  DialogControls& dc = dialog_controls();
  Object a{};
  {
    CurrentResource copy(dc.resource);
    a = record_of(dialog_tree, anchor);
  }
  char16_t help[1024] = {};
  {
    CurrentResource work(editor().work);
    qe_get_obj_helpW(tree, object, help);
    help[1023] = 0;
  }
  place_under(10, dialog_tree, a, reg, page);
  dc.help_field = place_under(11, dialog_tree, a, reg, page);
  set_field_text(dialog_tree, dc.help_field, help);
}

namespace {

// A row block placed at (x_offset, y): templates keep their places relative
// to the block's first row.
int place_in_row(int templ, int dialog_tree, int anchor, int page, int x_offset, int y) {
  const Object t = record_of_template(templ);
  return place_template_control(templ, dialog_tree, x_offset, y + t.y + t.height, anchor, page);
}

void set_switch(int dialog_tree, int object, bool on) {
  if (object < 0) return;
  CurrentResource copy(dialog_controls().resource);
  qe_set_switch(dialog_tree, object, on ? 1 : 0);
}

}  // namespace

void add_placement_block(int dialog_tree, int anchor, int page, int x_offset, int y, uint32_t attr) {
  DialogControls& dc = dialog_controls();
  dc.placement_word = attr & 0x800FC000u;
  static constexpr int kButtons[kPlacementButtons] = {429, 436, 446, 433, 438, 450, 454, 458};
  for (int i = 0; i < kPlacementButtons; ++i)
    dc.placement[i] = place_in_row(kButtons[i], dialog_tree, anchor, page, x_offset, y);
  dc.placement_switch = place_in_row(954, dialog_tree, anchor, page, x_offset, y);
  const uint32_t w = dc.placement_word;
  const int h = w & 0x4000 ? 2 : w & 0x10000 ? 0 : w & 0x40000 ? 1 : 3;
  const int v = w & 0x8000 ? 6 : w & 0x20000 ? 4 : w & 0x80000 ? 5 : 7;
  set_switch(dialog_tree, dc.placement[h], true);
  set_switch(dialog_tree, dc.placement[v], true);
  set_switch(dialog_tree, dc.placement_switch, (w & 0x80000000u) != 0);
}

void add_choice_block(int dialog_tree, int anchor, int page, int x_offset, int y, int value) {
  DialogControls& dc = dialog_controls();
  dc.choice_value = (value & 3) == 3 ? 0 : value & 3;
  static constexpr int kChoices[3] = {391, 402, 393};
  for (int i = 0; i < 3; ++i) dc.choice[i] = place_in_row(kChoices[i], dialog_tree, anchor, page, x_offset, y);
  set_switch(dialog_tree, dc.choice[dc.choice_value], true);
}

int add_colour_swatch(Swatch which, int dialog_tree, int anchor, int page, int x_offset, int y, int32_t colour,
                      const char* help_format) {
  static const char* const kDefaultHelp[kSwatches] = {
      "qe_set_obj_desc(obj->font_fcolor = %s)",   "qe_set_color(%s)",
      "qe_set_obj_desc(obj->active_color = %s)",  nullptr,
      nullptr, "qe_set_obj_desc(obj->ext_data[EXT_COLOR_2] = %s)",
      "qe_set_obj_desc(obj->ext_data[EXT_COLOR_3] = %s)"};
  DialogControls& dc = dialog_controls();
  const int i = static_cast<int>(which);
  const int swatch = place_template_control(428, dialog_tree, x_offset, y - 2, anchor, page);
  dc.swatch[i] = swatch;
  dc.colour[i] = colour == 255 ? -1 : colour;
  if (swatch < 0) return -1;
  show_colour_in_swatch(dialog_tree, swatch, dc.colour[i]);
  const char* format = help_format ? help_format : kDefaultHelp[i];
  if (which == Swatch::kPosition || !format) format = which == Swatch::kPosition ? nullptr : "";
  if (format) {
    char help[500];
    std::snprintf(help, sizeof help, format, colour_name(dc.colour[i]));
    CurrentResource copy(dc.resource);
    set_help_line(dialog_tree, swatch, help);
  }
  return swatch;
}

int32_t show_colour_in_swatch(int dialog_tree, int swatch, int32_t colour) {
  DialogControls& dc = dialog_controls();
  CurrentResource copy(dc.resource);
  if (colour == 254 || colour == -1) {
    qe_set_text_from(dialog_tree, swatch, editor().editor_forms, QE_TEXT_POOL, colour == 254 ? 102 : 97);
    return colour;
  }
  int32_t c = colour;
  if (c < 0 && c >= -128) c &= 0xFF;
  if (c > 0xFF) c = qe_get_color(-3, c >> 8);
  char text[200];
  const int n = qe_make_text_ctrlA(text, -1, -1, c, c);
  std::string line(text, static_cast<size_t>(n > 0 ? n : 0));
  line.append(100, ' ');
  qe_set_text_unformatedA(dialog_tree, swatch, line.c_str(), -1);
  return c;
}

namespace {

const char* type_name(int type) {
  static const char* const kNames[] = {
      "QE_BOX",        "QE_TEXT",         "QE_BTEXT",      "QE_ETEXT",        "",
      "QE_SWITCH",     "QE_L_BOX",        "QE_P_BOX",      "QE_SELECTION_BOX", "QE_CANCEL_BOX",
      "QE_BICON",      "",                "",              "",                "QE_OK_BOX",
      "QE_MAIN_MENU",  "QE_SUB_MENU",     "QE_CONTINUE_BOX", "QE_YES_BOX",    "QE_NO_BOX",
      "QE_ICON",       "QE_G_BOX",        "QE_SWITCH_BOX", "QE_H_LINE",       "QE_GROUP_BOX",
      "QE_V_LINE",     "QE_SLIDER_BOX",   "QE_LEFT_BOX",   "QE_RIGHT_BOX",    "QE_UP_BOX",
      "QE_DOWN_BOX",   "",                "QE_I_BOX",      "QE_BITMAP",       "QE_COMBO_BOX",
      "QE_REGISTER",   "QE_SPIN_CONTROL"};
  return type >= 0 && type < static_cast<int>(std::size(kNames)) ? kNames[type] : "";
}

void show_caption(int dialog_tree, int type) {
  char16_t head[512] = {};
  {
    CurrentResource designer(editor().designer_forms);
    qe_get_textW(QE_TEXT_POOL, 23, head, -1);
    head[511] = 0;
  }
  std::u16string caption = head;
  caption += u" (" + widen(type_name(type)) + u")";
  CurrentResource copy(dialog_controls().resource);
  {
    // The caption is shown as it is, '%' included.
    UnformattedTexts plain;
    qe_set_captionW(dialog_tree, -1, caption.c_str());
  }
  qe_set_handling(dialog_tree, -1, 0x200, 1);
}

}  // namespace

void set_dialog_caption(int dialog_tree, const Object* record) {
  DialogControls& dc = dialog_controls();
  if (record) dc.caption_type = record->typ, dc.caption_tree = dialog_tree;
  show_caption(dialog_tree, record ? record->typ : dc.caption_type);
  if (record && record->typ != kListBox) {
    CurrentResource copy(dc.resource);
    fill_api_list(dialog_tree, record->typ);
  }
}

void repeat_dialog_caption() {
  const DialogControls& dc = dialog_controls();
  if (dc.caption_type != -1 && dc.caption_tree != -1 && dc.resource != -1) show_caption(dc.caption_tree, dc.caption_type);
}

void reset_dialog_controls() {
  DialogControls& dc = dialog_controls();
  if (dc.tree == -1 && dc.resource == -1) return;
  remove_family_callback();
  DialogControls fresh;
  fresh.caption_type = dc.caption_type, fresh.caption_tree = dc.caption_tree;
  fresh.manual_button = dc.manual_button;
  dc = fresh;
}

}  // namespace qe::treeed
