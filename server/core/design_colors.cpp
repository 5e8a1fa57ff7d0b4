#include "design_colors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core_tables.h"
#include "library/images/icon.h"
#include "design_load.h"
#include "request_loop.h"
#include "server/render/server_palette.h"
#include "server/render/icon_grid.h"
#include "server/win32/cursors.h"

namespace qe {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kDefaultFace{210, 208, 200};

// Palette entries the applied design holds; released before the next one is applied.
std::vector<int32_t>& held_entries() {
  static std::vector<int32_t> v;
  return v;
}

uint8_t lighter(uint8_t c) { return uint8_t(c + (255 - c) / 2); }
Rgb lighter(Rgb c) { return {lighter(c.red), lighter(c.green), lighter(c.blue)}; }
Rgb darker(Rgb c) { return {uint8_t(c.red / 2), uint8_t(c.green / 2), uint8_t(c.blue / 2)}; }
bool too_light(Rgb c) { return c.red > 200 && c.green > 220 && c.blue > 220; }
int mean(Rgb c) { return (c.red + c.green + c.blue) / 3; }
Rgb grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v)}; }
Rgb middle(Rgb a, Rgb b) {
  return {uint8_t((a.red + b.red) / 2), uint8_t((a.green + b.green) / 2), uint8_t((a.blue + b.blue) / 2)};
}

Rgb entry(int index) {
  if (index < 0 || index > 255) return {};
  const auto& e = server_palette().entries[size_t(index)];
  return {e[2], e[1], e[0]};
}
void set_entry(int index, Rgb c) { set_palette_entry(index, c.red, c.green, c.blue); }

uint8_t* bytes(design_header& h) { return reinterpret_cast<uint8_t*>(&h); }
const uint8_t* bytes(const design_header& h) { return reinterpret_cast<const uint8_t*>(&h); }

// Header bytes [from, to) of the design go to the drawing state.
void take(design_header& to, const design_header& from, size_t begin, size_t end) {
  std::memcpy(bytes(to) + begin, bytes(from) + begin, end - begin);
}

// The header words 80..347 as the file's version carries them.
void apply_settings(design_header& s, const design_header& h) {
  const int v = h.version;
  const design_header before = s;
  take(s, h, 100, 348);
  auto keep = [&](size_t begin, size_t end) { take(s, before, begin, end); };
  if (v < 4) keep(144, 148);
  if (v < 5) keep(148, 160);
  if (v < 6) {
    keep(108, 112);
    keep(160, 172);
  }
  if (v < 7) keep(180, 184);
  if (v < 9) keep(308, 316);
  if (v >= 11) {
    take(s, h, 80, 100);
  } else {
    // Older files give group boxes the default object font.
    s.group_font = int32_t((uint32_t(before.group_font) & 0xFFFF0000u) | (uint32_t(h.font_type) & 0xFF) |
                           (uint32_t(h.font_height) & 0xFF) << 8);
  }
}

void apply_tables(const design_header& h) {
  CoreTables& t = core_tables();
  if (t.frame_styles) {
    std::copy(h.frame_styles, h.frame_styles + 10, t.frame_styles);
    std::copy(h.frame_styles + 11, h.frame_styles + 17, t.frame_styles + 11);
    if (h.version < 4) t.frame_styles[11] = t.frame_styles[0];
  }
  if (design_style* d = t.design_styles) {
    std::copy(h.design_styles, h.design_styles + 7, d);
    d[8] = h.design_styles[8];
    d[1] = d[6];
    for (int w : {8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23}) d[4].word[w] = d[6].word[w];
    d[4].word[0] = d[0].word[0];
    d[4].word[1] = 0;
    if (d[6].word[0] == 0 && d[6].word[1] == 0 && d[6].word[13] == 0) d[6].word[0] = d[6].word[1] = 1;
    if (d[5].word[0] == 0 && d[5].word[1] > 1) d[5].word[0] = d[5].word[1] = 2;
  }
  if (control_style* c = t.text_styles) {
    std::copy(h.control_styles, h.control_styles + 3, c);
    c[6] = h.control_styles[6];
    c[8] = h.control_styles[8];
    for (int i = 0; i < kTextStyleCount; ++i) c[i].word[18] = 0;
  }
}

bool is_3d_kind(int32_t kind) { return kind == 4 || kind == 12 || kind == 13 || kind == 14 || kind == 16; }

int32_t deepest_frame() {
  const CoreTables& t = core_tables();
  int32_t inset = 0;
  if (t.frame_styles)
    for (int i = 0; i < kFrameStyleCount; ++i)
      if (is_3d_kind(t.frame_styles[i].kind)) inset = std::max(inset, t.frame_styles[i].width);
  if (t.text_styles)
    for (int i = 0; i < kTextStyleCount; ++i)
      for (int k : {10, 14})
        if (is_3d_kind(t.text_styles[i].word[k])) inset = std::max(inset, t.text_styles[i].word[k + 1]);
  return inset;
}

// Entry 35 takes the face colour; the light, dark and middle shades are made from it.
void set_3d_colors(int32_t face) {
  Rgb base = kDefaultFace;
  if (is_packed_color(face)) base = unpack_rgb(face);
  else if (face >= 1 && face <= 149) base = entry(face);
  set_entry(kFaceEntry, base);

  Rgb light = lighter(base);
  if (too_light(light)) light = kWhite;
  Rgb dark = darker(base);
  Rgb middle_light, middle_dark;
  const int h = mean(base);
  const bool is_grey = std::abs(base.red - h) <= 16 && std::abs(base.green - h) <= 16 && std::abs(base.blue - h) <= 16;
  const int depth = server_palette().depth;
  if (depth >= 8 && depth <= 23 && is_grey) {
    if (h < 240) {
      light = grey(mean(light));
      dark = grey(mean(dark));
      middle_light = grey((h + light.red) / 2);
      middle_dark = grey((h + dark.red) / 2);
    } else {
      light = grey(220);
      middle_light = grey(230);
      dark = grey(204);
      middle_dark = grey(220);
    }
  } else {
    middle_light = middle(base, light);
    middle_dark = middle(base, dark);
  }
  set_entry(kLightEntry, light);
  set_entry(kDarkEntry, dark);
  set_entry(kMiddleLightEntry, middle_light);
  set_entry(kMiddleDarkEntry, middle_dark);
}

// Resolves a design colour and notes an allocated entry as the design's.
int32_t resolve_held(int32_t value) {
  int32_t index = resolve_design_color(value, 0, nullptr, nullptr, -1);
  if (is_packed_color(value) && index >= kFirstAllocatedEntry) held_entries().push_back(index);
  return index;
}

// One release per allocation: entries of equal colours are shared and counted.
void release_held_entries() {
  std::vector<int32_t>& held = held_entries();
  for (int32_t index : held) free_palette_entry(index);
  held.clear();
}

}  // namespace

DesignState& design_state() {
  static DesignState s;
  return s;
}

void seed_design_state(const design_header& builtin) {
  design_state().settings = builtin;
  CoreTables& t = core_tables();
  if (t.frame_styles) std::copy(builtin.frame_styles, builtin.frame_styles + kFrameStyleCount, t.frame_styles);
  if (t.design_styles)
    std::copy(builtin.design_styles, builtin.design_styles + kDesignStyleCount, t.design_styles);
  if (t.text_styles) std::copy(builtin.control_styles, builtin.control_styles + kTextStyleCount, t.text_styles);
}

int32_t resolve_design_color(int32_t value, int variant, int32_t* light, int32_t* dark, int32_t index) {
  if (value == -1) return -1;
  const bool with_index = index >= 0;
  if (with_index && index >= kPaletteSize) {
    error_word = kPaletteIndexErrorWord;
    return -1;
  }
  int32_t result = value;
  if (is_packed_color(value)) {
    Rgb c = unpack_rgb(value);
    bool white = false;
    if (variant == 1) {
      c = lighter(c);
      if (too_light(c)) c = kWhite, white = true;
    } else if (variant == 2) {
      c = darker(c);
    }
    if (with_index) set_color_nr(index, c.red, c.green, c.blue);
    else result = white ? 15 : alloc_palette_entry(c.red, c.green, c.blue);
  }
  if (!light && !dark) return result;
  int32_t l = result, d = result;
  if (is_packed_color(value) && !with_index && result >= kFirstAllocatedEntry) {
    l = resolve_design_color(value, 1, nullptr, nullptr, -1);
    d = resolve_design_color(value, 2, nullptr, nullptr, -1);
  } else {
    int shade_of = is_packed_color(value) ? (with_index ? index : result) : value;
    if (shade_of >= 0 && shade_of < kPaletteSize) {
      shade_colors(shade_of, &l, &d);
    }
  }
  if (light) *light = l;
  if (dark) *dark = d;
  return result;
}

void unpack_color_triple(int32_t value) {
  int32_t* c = design_state().current_colors;
  c[0] = value & 0xFF;
  c[1] = (value >> 8) & 0xFF;
  c[2] = (value >> 16) & 0xFF;
}

void apply_design_colors() {
  const DesignRecord* rec = design_record();
  if (!rec) return;
  const design_header& h = rec->header;
  DesignState& s = design_state();

  release_held_entries();
  apply_settings(s.settings, h);
  apply_tables(h);
  if (const design_style* d = core_tables().design_styles)
    s.effective_flags = int32_t((uint32_t(s.settings.flags_b) & 0x7FF00007u) | uint32_t(d[0].word[28]));
  else
    s.effective_flags = int32_t(uint32_t(s.settings.flags_b) & 0x7FF00007u);

  set_3d_colors(s.settings.face_color);
  for (DesignShadePair& pair : s.shade_pairs) pair = {};
  if (is_packed_color(s.settings.face_color)) s.shade_pairs[0] = {s.settings.face_color, kLightEntry, kDarkEntry, false};
  s.label_color = s.settings.window_color;

  s.text_color = resolve_held(s.settings.text_color);
  s.select_color = resolve_held(s.settings.select_color);
  s.select_text_color = resolve_held(s.settings.select_text_color);
  s.highlight_text_color = resolve_held(s.settings.highlight_text_color);
  s.tooltip_text_color = resolve_held(s.settings.font_color);
  s.tooltip_back_color = resolve_held(s.settings.window_color);
  s.frame_inset = deepest_frame();

  // The design stores its mouse forms in the file layout.
  for (int i = 0; i < QE_DESIGN_MOUSE_FORMS; ++i) {
    const mouse_form& m = rec->mouse_forms[i];
    icon_image image;
    std::memcpy(&image, m.icon, sizeof image);
    qe_swap_icon_format(&image, 0);
    create_cursor(i, reinterpret_cast<const uint8_t*>(&image), m.hot_x, m.hot_y);
  }
  set_icon_grid();

  // The soft keyboard's look, when the design gives one of a usable size.
  const keyboard_style& k = h.keyboard_style;
  s.keyboard_valid = (uint32_t(h.flags_a) & QE_DESIGN_A_KEYBOARD_STYLE) && k.width_percent > 30 &&
                     k.height_percent > 30;
  s.keyboard = s.keyboard_valid ? k : keyboard_style{};
}

namespace {

// System colours that name a colour word of the design: reading one answers
// the design's value, writing one changes it.
struct DesignColourId {
  int32_t id;
  int32_t design_header::*field;
};
constexpr DesignColourId kDesignColourIds[] = {
    {257, &design_header::active_caption_color},   {258, &design_header::caption_text_color},
    {259, &design_header::inactive_caption_color}, {260, &design_header::inactive_caption_text_color},
    {263, &design_header::button_color},           {264, &design_header::desktop_color},
    {265, &design_header::colour_29},              {267, &design_header::menu_color},
    {268, &design_header::menu_select_back_color}, {270, &design_header::edit_frame_color},
    {271, &design_header::box_frame_color},        {275, &design_header::window_color},
    {277, &design_header::edit_back_color},        {278, &design_header::value_back_color},
    {279, &design_header::font_color},             {283, &design_header::menu_text_color},
    {284, &design_header::text_color},             {285, &design_header::list_color},
    {286, &design_header::dialog_color_1},         {288, &design_header::dialog_color_2},
    {289, &design_header::select_color},           {290, &design_header::select_text_color},
    {291, &design_header::image_select_color},     {292, &design_header::highlight_text_color},
};

}  // namespace

int32_t* system_colour_slot(int32_t id) {
  for (const DesignColourId& d : kDesignColourIds)
    if (d.id == id) return &(design_state().settings.*d.field);
  int32_t slot;
  if (id >= 256 && id <= 260) slot = id - 256;
  else if (id >= 263 && id <= 292) slot = id - 263 + 5;
  else if (id == 295 || id == 296) slot = id - 295 + 35;
  else return nullptr;
  return &design_state().system_colours[slot];
}

}  // namespace qe
