#include "editors/treeed/dialogs/font_block.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kStandardSizes[] = {8, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 64, 72, 80};

std::vector<font_family>& table() {
  static std::vector<font_family> current;
  return current;
}

struct FamilyCallback {
  int resource = -1, tree = -1, object = -1;
};
FamilyCallback& family_callback() {
  static FamilyCallback cb;
  return cb;
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Another family chosen: its sizes, the height taken from the combo box.
int on_family_chosen(Qe_event* event, intptr_t, void*, int32_t) {
  const DialogControls& dc = dialog_controls();
  const auto& t = table();
  if (dc.font[0] >= 0 && dc.font[1] >= 0 && dc.resource != -1) {
    CurrentResource copy(dc.resource);
    fill_font_size_combo(dc.tree, dc.font[1], dc.font[0], t.data(), static_cast<int>(t.size()), -1);
  }
  // The answer becomes the event's code: the click goes on to the wait.
  return event ? event->object : dc.font[0];
}

bool has_large_size(const font_family& f) {
  for (int s = 33; s < 256; ++s)
    if (editors::has_size(f, s)) return true;
  return false;
}

bool has_small_size(const font_family& f) {
  for (int s = 0; s < 32; ++s)
    if (editors::has_size(f, s)) return true;
  return false;
}

void read_font_fields(int32_t& word, int32_t& height, int dialog_tree, int family, int size, int bold,
                      int italic) {
  const auto& t = table();
  const int chosen = family >= 0 ? qe_get_pos(dialog_tree, family) : -1;
  const font_family* f = chosen >= 0 && chosen < static_cast<int>(t.size()) ? &t[static_cast<size_t>(chosen)] : nullptr;
  const int32_t number = f ? f->id : editors::kDefaultFamily;
  char text[64] = {};
  if (size >= 0) qe_get_textA(dialog_tree, size, text, -1);
  height = std::isdigit(static_cast<unsigned char>(text[0])) ? static_cast<int32_t>(std::atol(text)) : -1;
  int32_t style = 0;
  if (bold >= 0 && qe_get_switch(dialog_tree, bold) == 1) style |= 2;
  if (italic >= 0 && qe_get_switch(dialog_tree, italic) == 1) style |= 4;
  word = number == editors::kDefaultFamily && style == 0 ? -1 : number | style;
  // A family of a few small sizes only: the nearest size it has.
  if (f && height != -1 && !has_large_size(*f) && has_small_size(*f)) {
    int32_t best = -1;
    for (int s = 0; s < 32; ++s)
      if (editors::has_size(*f, s) && s <= height) best = s;
    height = best == -1 ? 12 : best;
    const std::u16string h = widen(std::to_string(height));
    qe_set_text_unformatedW(dialog_tree, size, h.c_str(), -1);
  }
}

}  // namespace

const std::vector<font_family>& current_family_table() { return table(); }

int fill_font_family_selector(int tree, int object, const font_family* families, int count, int32_t selected_id) {
  std::vector<const char16_t*> names;
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    names.push_back(families[i].name);
    if (families[i].id == selected_id) selected = i;
  }
  if (names.empty()) return -1;
  return qe_set_para_objW(tree, object, names.data(), nullptr, count, selected);
}

int fill_font_size_combo(int tree, int object, int family_field, const font_family* families, int count,
                         int32_t height) {
  if (height == -1) {
    char text[64] = {};
    qe_get_textA(tree, object, text, -1);
    height = static_cast<int32_t>(std::atol(text));
    if (height < 8) height = -1;
  }
  char16_t chosen_name[1024] = {};
  qe_get_textW(tree, family_field, chosen_name, -1);
  chosen_name[1023] = 0;
  int family = -1;
  for (int i = 0; i < count && family < 0; ++i)
    if (std::u16string_view(families[i].name) == std::u16string_view(chosen_name)) family = i;
  if (family >= 0) qe_set_pos(tree, family_field, family);
  else family = qe_get_pos(tree, family_field);

  std::vector<std::u16string> entries = {editor().default_word};
  std::vector<int> sizes;
  if (family >= 0 && family < count)
    for (int s = 0; s < 256; ++s)
      if (editors::has_size(families[family], s)) sizes.push_back(s);
  if (sizes.empty()) sizes.assign(std::begin(kStandardSizes), std::end(kStandardSizes));
  int selected = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    entries.push_back(widen(std::to_string(sizes[i])));
    if (height != -1 && sizes[i] <= height) selected = static_cast<int>(i) + 1;
  }
  std::u16string text = height == -1 ? u"Def" : height > 4 ? widen(std::to_string(height)) : entries[selected];
  std::vector<const char16_t*> list;
  for (const auto& e : entries) list.push_back(e.c_str());
  // Three places hold any size; the default word gets the room it needs
  // instead of being cut to its first three letters.
  const size_t places = std::max<size_t>(3, text.size());
  const std::u16string templ(places, u'_'), valid(places, u'x');
  qe_set_combo_boxW(tree, object, list.data(), static_cast<int>(list.size()), text.c_str(), templ.c_str(),
                    valid.c_str());
  return selected;
}

void fill_font_block(int32_t word, int32_t height, int dialog_tree, int family, int size, int bold, int italic) {
  Editor& ed = editor();
  table() = editors::build_family_table(ed.work, ed.default_word);
  const auto& t = table();
  const int n = static_cast<int>(t.size());
  fill_font_family_selector(dialog_tree, family, t.data(), n, word & ~7);
  fill_font_size_combo(dialog_tree, size, family, t.data(), n, height);
  for (int s : {bold, italic}) {
    if (s < 0) continue;
    qe_set_switch(dialog_tree, s, 0);
    qe_set_obj_font(dialog_tree, s, 12, 2);
  }
  const int style = word == -1 ? 0 : word & 6;
  if (bold >= 0 && (style & 2)) qe_set_switch(dialog_tree, bold, 1);
  if (italic >= 0 && (style & 4)) qe_set_switch(dialog_tree, italic, 1);
}

void add_font_block(int dialog_tree, int anchor, int page, int x_offset, int y, int32_t word, int32_t height) {
  DialogControls& dc = dialog_controls();
  static constexpr int kTemplates[4] = {420, 421, 422, 423};
  for (int i = 0; i < 4; ++i) {
    const Object t = record_of_template(kTemplates[i]);
    dc.font[i] = place_template_control(kTemplates[i], dialog_tree, x_offset, y + t.y + t.height, anchor, page);
  }
  CurrentResource copy(dc.resource);
  fill_font_block(word, height, dialog_tree, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  if (dc.font[0] >= 0) {
    remove_family_callback();
    family_callback() = {dc.resource, dialog_tree, dc.font[0]};
    qe_define_callback(1, dc.resource, dialog_tree, dc.font[0], on_family_chosen, 0, nullptr, 0);
  }
}

void remove_family_callback() {
  FamilyCallback& cb = family_callback();
  if (cb.object < 0) return;
  qe_define_callback(0, cb.resource, cb.tree, cb.object, on_family_chosen, 0, nullptr, 0);
  cb = {};
}

void read_font_block(int32_t& word, int32_t& height, int dialog_tree, int family, int size, int bold,
                     int italic) {
  const int resource = dialog_controls().resource;
  std::optional<CurrentResource> copy;
  if (resource != -1) copy.emplace(resource);
  read_font_fields(word, height, dialog_tree, family, size, bold, italic);
}

}  // namespace qe::treeed
