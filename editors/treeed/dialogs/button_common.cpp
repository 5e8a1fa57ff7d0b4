#include "editors/treeed/dialogs/button_common.h"

#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/icon.h"
#include "library/objects/choices.h"
#include "library/objects/windows.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kFirstDesignText = 0x5B, kLastDesignText = 0x65, kDefaultText = 0x61;
constexpr int kTwoColourKind = 9;
constexpr int kGroupBox = 24;

struct KindEntry {
  int text;
  int32_t kind;
};
// The arrow boxes (27..30) offer all nine; the others the first eight.
constexpr KindEntry kKinds[] = {{0x61, -1}, {0x5B, 2}, {0x5C, 5}, {0x5D, 0}, {0x5F, 1},
                                {0x5E, 3},  {0x62, 8}, {0x65, 9}, {0x60, 6}};
// Group boxes keep the list of their form; these are its kinds by position.
constexpr int32_t kGroupKinds[] = {-1, 1, 4, 3, 8, 10, 9, 2, 6, 11};

std::vector<std::u16string>& cached_texts() {
  static std::vector<std::u16string> texts;
  return texts;
}

const std::u16string& design_text(int id) {
  std::vector<std::u16string>& texts = cached_texts();
  if (texts.empty()) {
    CurrentResource forms(editor().editor_forms);
    QuietErrors quiet;
    for (int t = kFirstDesignText; t <= kLastDesignText; ++t) {
      char16_t b[256] = {};
      qe_get_textW(QE_TEXT_POOL, t, b, -1);
      b[255] = 0;
      texts.emplace_back(b);
    }
  }
  return texts[static_cast<size_t>(id - kFirstDesignText)];
}

void set_list(int tree, int list, const std::vector<std::u16string>& lines, const std::vector<int32_t>& values,
              int current) {
  std::vector<const char16_t*> p;
  for (const auto& l : lines) p.push_back(l.c_str());
  qe_set_para_objW(tree, list, p.data(), values.data(), static_cast<int>(p.size()), current);
}

bool is_style_byte(int i) { return (i & 3) == 3; }

}  // namespace

void decode_design(int32_t design, int32_t* kind, int32_t* variant) {
  int32_t k = -1, v = -1;
  if ((design & 0x80) && (design & 0xFF) != 0xFF) {
    k = (design & 0x70) == 0x70 ? -1 : ((design >> 4) & 7) | ((design >> 5) & 8);
    v = (design & 0xF) == 0xF ? -1 : design & 0xF;
  }
  if (kind) *kind = k;
  if (variant) *variant = v;
}

int design_kind_position(int32_t kind, int object_type) {
  if (object_type == kGroupBox) {
    for (int i = 1; i < static_cast<int>(std::size(kGroupKinds)); ++i)
      if (kGroupKinds[i] == kind) return i;
    return 0;
  }
  const int n = object_type >= 27 && object_type <= 30 ? 9 : 8;
  for (int i = 0; i < n; ++i)
    if (kKinds[i].kind == kind) return i;
  return 0;
}

void fill_design_lists(int tree, int kind_list, int variant_list, int kind, int variant, int object_type) {
  if (tree == -1) {
    cached_texts().clear();
    return;
  }
  if (kind_list >= 0) {
    const int at = design_kind_position(kind, object_type);
    if (object_type == kGroupBox) {
      qe_set_pos(tree, kind_list, at);
    } else {
      const int n = object_type >= 27 && object_type <= 30 ? 9 : 8;
      std::vector<std::u16string> lines;
      std::vector<int32_t> values;
      for (int i = 0; i < n; ++i) lines.push_back(design_text(kKinds[i].text)), values.push_back(kKinds[i].kind);
      set_list(tree, kind_list, lines, values, at);
    }
  }
  if (variant_list >= 0) {
    std::vector<std::u16string> lines{design_text(kDefaultText)};
    std::vector<int32_t> values{-1};
    for (int v = 0; v <= 6; ++v) lines.push_back(std::u16string(1, char16_t(u'0' + v))), values.push_back(v);
    set_list(tree, variant_list, lines, values, variant < 0 ? 0 : variant > 6 ? 7 : variant + 1);
  }
}

int32_t selected_value(int tree, int list) {
  char16_t** lines = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = -1;
  if (qe_get_para_objW(tree, list, &lines, &values, &count, &pos) < 0) return -1;
  const int32_t v = values && pos >= 0 && pos < count ? values[pos] : -1;
  if (lines) qe_free_list(lines, count);
  if (values) qe_free(values);
  return v;
}

StateBlock read_state_colours(const Object& o) {
  StateBlock b;
  if (o.attr & 0x800000) {
    std::memcpy(b.data(), &o.v_length, b.size());
    return b;
  }
  b.fill(255);
  b[0] = o.color, b[1] = o.font_fcolor, b[8] = o.active_color;
  return b;
}

void store_state_colours(Object& o, const StateBlock& block) {
  StateBlock b = block;
  o.color = b[0], o.active_color = b[8], o.font_fcolor = b[1];
  int32_t kind = -1;
  decode_design(design_code(o), &kind, nullptr);
  if (kind != kTwoColourKind)
    for (size_t i = 0; i < b.size(); ++i)
      if (is_style_byte(static_cast<int>(i)) && b[i] == 0x0F) b[i] = 255;
  bool plain = kind != kTwoColourKind;
  for (size_t i = 0; i < b.size() && plain; ++i)
    if (i != 0 && i != 1 && i != 8 && b[i] != 255) plain = false;
  if (plain) {
    o.attr &= ~0x800000u;
    std::memset(&o.v_length, 255, b.size());
  } else {
    o.attr |= 0x800000u;
    std::memcpy(&o.v_length, b.data(), b.size());
  }
}

void apply_button_settings(int tree, int object, uint32_t handle, uint32_t attr, int stat, int32_t colour,
                           int32_t active, int32_t text_colour, int32_t font_height, int32_t font, int32_t design,
                           int hotkey, const StateBlock* block) {
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) != 1) return;
  o.handle = hotkey > 0 ? handle | 0x20000000u : handle & ~0x20000000u;
  const uint32_t mask = o.typ == 10 ? 0xCCFu : 0x44Fu;
  o.attr = (o.attr & ~mask) | (attr & mask);
  o.stat = static_cast<uint8_t>(stat);
  o.color = static_cast<uint8_t>(colour);
  o.active_color = static_cast<uint8_t>(active);
  o.font_fcolor = static_cast<uint8_t>(text_colour);
  o.font_height = static_cast<uint8_t>(font_height);
  set_font_code(o, font);
  set_design_code(o, design);
  o.hotkey = static_cast<uint8_t>(hotkey > 0 ? hotkey : 0);
  if (block) store_state_colours(o, *block);
  qe_set_obj_desc(tree, object, &o);
}

void set_object_text(int tree, int object, const char16_t* text) {
  CurrentResource work(editor().work);
  qe_set_text_unformatedW(tree, object, text ? text : u"", -1);
}

void set_object_font(int tree, int object, int32_t height, int32_t font) {
  CurrentResource work(editor().work);
  qe_set_obj_font(tree, object, height, font);
}

int set_object_icon(int tree, int object, const void* image, const char16_t* name) {
  CurrentResource work(editor().work);
  return qe_set_iconW(tree, object, image, name);
}

void set_object_switch(int tree, int object, bool on) {
  CurrentResource work(editor().work);
  qe_set_switch(tree, object, on ? 1 : 0);
}

int forward_hotkey_key(int tree, int field) {
  const int key = treeed_event_record().button;
  if (key == 22 || key == 0x4001C) {
    void* text = nullptr;
    const int n = qe_clip_read(QE_CLIP_TEXTW, &text);
    if (text && n > 0) {
      // The field takes one character: a few keys are plenty.
      std::vector<int32_t> keys;
      const auto* t = static_cast<const char16_t*>(text);
      for (int i = 0; i < n && i < 16 && t[i]; ++i) keys.push_back(t[i]);
      qe_unget_keys(tree, field, keys.data(), static_cast<int>(keys.size()));
    }
    if (text) qe_free(text);
  }
  // Other keys the field has taken itself: handing them back would echo them.
  return key;
}

void grey_control(int tree, int object, bool grey) {
  if (object < 0) return;
  qe_set_state(tree, object, 0x8, grey ? 1 : 0);
}

bool switch_on(int tree, int object) { return object >= 0 && qe_get_switch(tree, object) == 1; }

void set_switch_on(int tree, int object, bool on) {
  if (object >= 0) qe_set_switch(tree, object, on ? 1 : 0);
}

void enable_control(int tree, int object, bool on) {
  if (object >= 0) qe_set_handling(tree, object, 1, on ? 1 : 0);
}

void hide_control(int tree, int object) {
  if (object >= 0) qe_set_attr(tree, object, 0x100, 1);
}

std::u16string field_text(int tree, int object, size_t limit) {
  // The library copies a text whole: room for the longest the server sends.
  std::vector<char16_t> b(1 << 17, 0);
  if (object < 0 || qe_get_textW(tree, object, b.data(), -1) < 0) return {};
  b.back() = 0;
  std::u16string t = b.data();
  if (t.size() > limit) t.resize(limit);
  return t;
}

void set_field_text(int tree, int object, const std::u16string& text) {
  if (object >= 0) qe_set_text_unformatedW(tree, object, text.c_str(), -1);
}

}  // namespace qe::treeed
