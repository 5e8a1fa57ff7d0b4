// The system look of the platform's fixed profile taken into the design.
#include "server/win32/system_colors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/font.h"
#include "platform/version_profile.h"
#include "server/core/design_colors.h"
#include "server/core/server.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "server/win32/windows_fonts.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

constexpr int32_t kFlatMenus = 0x6000000;
constexpr int32_t kNoThemeColours = 0x20;
constexpr int32_t kInterfaceFontType = 240;

struct Colour {
  int r, g, b;
};

Colour colour_of(int32_t index) {
  const uint32_t e = palette_entry(index);
  return {int(e >> 16 & 0xFF), int(e >> 8 & 0xFF), int(e & 0xFF)};
}

// An entry of the colour: one near it, else matched or allocated.
int32_t entry_for(Colour c) {
  const int32_t near = find_palette_near(c.r, c.g, c.b, 0, 256);
  return near >= 0 ? near : match_palette_color(c.r, c.g, c.b, 1);
}

void release(int32_t* slot) {
  if (*slot >= kFirstAllocatedEntry && *slot < 256) free_palette_entry(*slot);
  *slot = -1;
}

bool read_system(int index, Colour* c) {
  const int32_t v = get_system_color(index);
  if (v < 0) return false;
  *c = {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
  return true;
}

// The system's 3D shades into the fixed entries 35, 77..80.
void system_shades() {
  Colour face{}, high{}, light{}, dark{}, shadow{};
  if (!read_system(kColorBtnFace, &face)) return;
  set_palette_entry(kFaceEntry, face.r, face.g, face.b);
  const int32_t f = face.r + face.g + face.b;
  auto mean = [](Colour a, Colour b) { return Colour{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; };
  auto set = [](int entry, Colour c) { set_palette_entry(entry, c.r, c.g, c.b); };
  if (read_system(kColorBtnHighlight, &high) && high.r + high.g + high.b > f) {
    set(kLightEntry, high);
    const int32_t l = read_system(kColor3dLight, &light) ? light.r + light.g + light.b : -1;
    set(kMiddleLightEntry, l > f && l < high.r + high.g + high.b ? light : high);
  } else {
    const Colour half{(face.r + 255) / 2, (face.g + 255) / 2, (face.b + 255) / 2};
    set(kLightEntry, half);
    set(kMiddleLightEntry, mean(face, half));
  }
  if (read_system(kColor3dDkShadow, &dark) && dark.r + dark.g + dark.b < f) {
    set(kDarkEntry, dark);
    const int32_t s = read_system(kColorBtnShadow, &shadow) ? shadow.r + shadow.g + shadow.b : -1;
    set(kMiddleDarkEntry, s > dark.r + dark.g + dark.b && s < f ? shadow : mean(face, dark));
  } else {
    const Colour half{face.r / 2, face.g / 2, face.b / 2};
    set(kDarkEntry, half);
    set(kMiddleDarkEntry, mean(face, half));
  }
}

void theme_colours(SystemLook& s) {
  for (int32_t* slot : {&s.menu_background, &s.selection_background, &s.menu_shade, &s.menu_shade_7_8,
                        &s.menubar_border, &s.menubar_border_dark, &s.contrast, &s.theme_dark, &s.accent,
                        &s.selection_light[0]})
    release(slot);
  const Colour a = colour_of(s.active_caption);
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  if (in(a.r, 181, 199) && in(a.g, 181, 199) && in(a.b, 181, 199)) {  // silver
    s.selection_background = entry_for({227, 227, 235});
    s.theme_border[0] = entry_for({127, 157, 185});
    s.theme_dark = 61;
    s.scroll_bar = entry_for({236, 238, 243});
    s.theme_colour = 74;
    s.menu_background = s.selection_background;
    if (s.accent_enabled) s.accent = entry_for({0, 70, 213});
    s.selection_light[0] = entry_for({198, 197, 215});
  } else if (in(a.r, 130, 149) && in(a.g, 151, 169) && in(a.b, 96, 114)) {  // olive
    s.selection_background = entry_for({165, 183, 145});
    s.theme_border[0] = entry_for({164, 185, 127});
    s.menu_background = entry_for({205, 219, 166});
    s.theme_dark = 15;
    s.scroll_bar = entry_for({243, 241, 236});
    s.theme_colour = entry_for({160, 200, 104});
    if (s.accent_enabled) s.accent = entry_for({153, 84, 10});
    s.contrast_2 = 99;
    s.contrast = 68;
    s.selection_light[0] = entry_for({236, 225, 201});
  } else {  // blue
    s.selection_background = entry_for({220, 220, 220});
    s.theme_border[0] = entry_for({127, 157, 185});
    s.theme_dark = entry_for({77, 97, 133});
    s.scroll_bar = entry_for({243, 241, 236});
    s.theme_colour = 74;
    s.menu_background = 32;
    s.menu_shade = 77;
    s.menu_shade_7_8 = 63;
    if (s.accent_enabled) s.accent = entry_for({0, 70, 213});
    s.selection_light[0] = entry_for({214, 208, 197});
  }
  s.theme_border[1] = s.theme_border[0];
  s.selection_light[1] = s.selection_light[0];
  const Colour m = colour_of(s.menu_background);
  if (s.menu_shade == -1) {
    s.menu_shade = lighten_color(m.r, m.g, m.b);
    s.menu_shade_7_8 = entry_for({m.r * 7 / 8, m.g * 7 / 8, m.b * 7 / 8});
  }
  if (s.selection_background == s.menu_background) {
    s.menubar_border = s.menu_shade;
    s.menubar_border_dark = s.menu_shade_7_8;
  } else {
    const Colour b = colour_of(s.selection_background);
    s.menubar_border = lighten_color(b.r, b.g, b.b);
    s.menubar_border_dark = entry_for({b.r * 7 / 8, b.g * 7 / 8, b.b * 7 / 8});
  }
}

// Step 15: the icon-title face sets the default font type.
void icon_title_font(SystemLook& s, const std::string& face, int height, int weight, bool italic) {
  int32_t type = -1;
  if (face == "Times New Roman") type = 8;
  else if (face == "MS Sans Serif") type = 56;
  else if (face == "Arial") type = 16;
  else if (face.rfind("Courier", 0) == 0) type = 32;
  else if (face == "Symbol") type = 40;
  else if (face == "MS Serif") type = 48;
  if (type < 0) return;
  s.font_type = type | (weight > 500 ? 2 : 0) | (italic ? 4 : 0);
  s.font_height = std::abs(height);
}

// Step 16: the menu font becomes the interface font.
void interface_font_step(SystemLook& s) {
  constexpr int kHeight = 12;
  s.interface_font_height = kHeight;
  for (int i = font_cache_count() - 1; i >= 0; --i) {
    font_entry* e = font_cache_at(i);
    if (e && (e->flags & 3) == 3 && e->height == kHeight) release_font(e);
  }
  platform::FontRequest sans;
  sans.face = "sans-serif";
  sans.height = -kHeight;
  sans.weight = 400;
  const auto best = platform::Font::create(sans);
  InterfaceFont& f = interface_font();
  f.face = best ? best->face() : std::string();
  f.height = -kHeight;
  f.forced = true;
  const FontState before = font_state();
  const int index = LoadFont(kHeight, nullptr, kInterfaceFontType);
  f.forced = false;
  if (font_entry* e = font_cache_at(index)) {
    e->type = kInterfaceFontType;
    e->flags = 3;
  }
  restore_font_state(before);
  s.interface_face = f.face;
  s.interface_font_slot = kInterfaceFontType;
  // The menu font of the design: the font of menus.
  design_state().settings.menu_font_type = kInterfaceFontType;
  design_state().settings.menu_font_height = kHeight;
  s.menu_item_height = platform::menu_item_height();
}

}  // namespace

static std::map<int, int32_t>& overrides() {
  static std::map<int, int32_t> m;
  return m;
}

SystemLook& system_look() {
  static SystemLook s;
  return s;
}

void override_system_color(int index, int32_t rgb) {
  if (rgb < 0) overrides().erase(index);
  else overrides()[index] = rgb;
}

int32_t get_system_color(int index) {
  platform::Rgb c;
  if (auto it = overrides().find(index); it != overrides().end())
    c = {uint8_t(it->second), uint8_t(it->second >> 8), uint8_t(it->second >> 16), 255};
  else if (!platform::system_color(index, &c))
    return -1;
  // The nearest colour the display shows: itself on true colour, a palette
  // slot on 8 bits.
  if (screen_state().bits <= 8) {
    const int32_t i = find_palette_rgb(c.r, c.g, c.b, 1);
    if (i >= 0) {
      const uint32_t e = palette_entry(i);
      c = {uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e), 255};
    }
  }
  return int32_t(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
}

void update_system_colour_slot(int32_t* slot, int index) {
  if (!slot) return;
  if (*slot >= kFirstAllocatedEntry && *slot < 256) free_palette_entry(*slot);
  Colour c{};
  *slot = read_system(index, &c) ? entry_for(c) : -1;
}

int32_t user_language_number() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) {
      value = v;
      break;
    }
  if (!value) return 1;
  const std::string l(value);
  auto is = [&](const char* lang) {
    const size_t n = std::strlen(lang);
    return l.compare(0, n, lang) == 0 && (l.size() == n || l[n] == '_' || l[n] == '.' || l[n] == '@');
  };
  if (is("zh")) return l.rfind("zh_TW", 0) == 0 || l.rfind("zh_HK", 0) == 0 ? 6 : 7;
  static constexpr struct {
    const char* lang;
    int32_t number;
  } kLanguages[] = {{"de", 0}, {"el", 13}, {"fr", 2}, {"it", 3}, {"ja", 5}, {"ko", 8}, {"nl", 32},
                    {"pl", 10}, {"pt", 9}, {"ru", 14}, {"sv", 15}, {"tr", 16}};
  for (const auto& k : kLanguages)
    if (is(k.lang)) return k.number;
  return 1;
}

namespace {

// Steps 2 to 6: depth class, accent, language, the menu and window colours;
// whether menus are flat.
bool depth_language_and_menus(SystemLook& s) {
  const ScreenState& screen = screen_state();
  s.depth_class = screen.bits <= 8 ? 1 : screen.bits <= 16 ? 2 : screen.bits <= 24 ? 3 : 4;
  s.accent_enabled = s.design_style >= 5 && s.design_style <= 7;
  s.menu_flags |= kFlatMenus;
  // No win.ini here: no border width to take from it.
  if (server_state().language == -1) server_state().language = user_language_number();
  s.language = server_state().language;
  bool flat = platform::flat_menus(screen.bits);
  update_system_colour_slot(&s.menu_colour, flat ? kColorMenuBar : kColorMenu);
  if (s.menu_colour < 0) update_system_colour_slot(&s.menu_colour, kColorMenu);
  if (s.menu_colour < 0) {
    s.menu_flags &= ~kFlatMenus;
    flat = false;
  }
  if (!flat) s.menu_colour = kFaceEntry;
  update_system_colour_slot(&s.window_colour[0], kColorWindow);
  s.window_colour[1] = s.window_colour[2] = s.window_colour[0];
  return flat;
}

// Steps 7 to 9: the system's 3D shades, the 3D indices, the menu colour and
// the selection light.
void shades_and_selection(SystemLook& s, bool flat) {
  if (s.design_style == 14 || (s.design_style == 2 && !flat)) {
    system_shades();
    if (flat) {
      s.selection_background = entry_for({197, 213, 252});
      release(&s.scroll_bar);
      s.scroll_bar = entry_for({244, 241, 236});
    } else {
      s.selection_background = design_state().select_color;
      update_system_colour_slot(&s.scroll_bar, kColorScrollbar);
    }
  }
  s.highlight_index = kLightEntry;
  s.dark_shadow_index = kDarkEntry;
  if (flat) update_system_colour_slot(&s.menu_colour, kColorMenuBar);
  if (s.menu_colour == -1) s.menu_colour = kFaceEntry;
  s.menubar[0] = s.menubar[1] = s.menu_colour;
  design_state().settings.menu_color = s.menu_colour;
  release(&s.selection_light[0]);
  const Colour sel = design_state().select_color >= 0 ? colour_of(design_state().select_color) : Colour{255, 255, 255};
  s.selection_light[0] = sel.r < 201 || sel.g < 201 || sel.b < 201
                             ? entry_for({(sel.r + 255) / 2, (sel.g + 255) / 2, (sel.b + 255) / 2})
                             : 8;
  s.selection_light[1] = s.selection_light[0];
}

// Step 10: menu text, the active caption and the caption bar, darkened until
// its mean is 100 or less.
void captions(SystemLook& s) {
  update_system_colour_slot(&s.menu_text, kColorMenuText);
  update_system_colour_slot(&s.active_caption, kColorActiveCaption);
  s.caption_bar = s.active_caption;
  for (int guard = 0; s.caption_bar >= 0 && guard < 16; ++guard) {
    const Colour c = colour_of(s.caption_bar);
    if ((c.r + c.g + c.b) / 3 <= 100) break;
    int32_t light = -1, dark = -1;
    shade_colors(s.caption_bar, &light, &dark);
    if (dark < 0 || dark == s.caption_bar) break;
    s.caption_bar = dark;
  }
}

// Steps 12 and 13: the other captions, borders, tooltip text, menu bar,
// highlight and desktop.
void other_slots(SystemLook& s, bool flat) {
  update_system_colour_slot(&s.inactive_caption, kColorInactiveCaption);
  update_system_colour_slot(&s.caption_text, kColorCaptionText);
  update_system_colour_slot(&s.inactive_caption_text, kColorInactiveCaptionText);
  update_system_colour_slot(&s.active_border, kColorActiveBorder);
  update_system_colour_slot(&s.inactive_border, kColorInactiveBorder);
  int32_t info = -1;
  update_system_colour_slot(&info, kColorInfoText);
  if (info > 0) s.tooltip_text = info;
  update_system_colour_slot(&s.tooltip_back, kColorInfoBack);
  update_system_colour_slot(&s.menubar[0], kColorMenu);
  if ((s.menubar[0] < 0 || s.menubar[0] == s.menu_background) && s.menu_background == 15)
    s.menu_background = s.menubar[1] = 65;
  if (!flat) update_system_colour_slot(&s.menu_colour, kColorMenu);
  s.menubar[0] = s.window_colour[0];
  if (s.window_colour[0] == 15) s.menubar[1] = 65;
  update_system_colour_slot(&s.highlight[0], kColorHighlight);
  s.highlight[1] = s.highlight[0];
  update_system_colour_slot(&s.highlight_text[0], kColorHighlightText);
  s.highlight_text[1] = s.highlight_text[0];
  update_system_colour_slot(&s.desktop, kColorBackground);
  if (s.highlight_light > 150) release(&s.highlight_light);
  const Colour h = colour_of(s.highlight[0]);
  s.highlight_light = lighten_color(h.r, h.g, h.b);
}

// Steps 14 to 16: menu and caption heights, the default and interface fonts.
void metrics_and_fonts(SystemLook& s) {
  design_header& d = design_state().settings;
  s.menu_height = d.menu_height;
  s.caption_height = d.caption_height;
  if (platform::system_metric(15) >= 9) s.menu_height = d.menu_height = platform::system_metric(15);
  if (platform::system_metric(4) >= 9) s.caption_height = d.caption_height = platform::system_metric(4);
  s.font_type = d.font_type;
  s.font_height = d.font_height;
  // The icon-title font: the profile's sans-serif face at 12 pixels.
  platform::FontRequest title;
  title.face = "sans-serif";
  title.height = -12;
  const auto title_font = platform::Font::create(title);
  icon_title_font(s, title_font ? title_font->face() : std::string(), -12, 400, false);
  d.font_type = s.font_type;
  d.font_height = s.font_height;
  interface_font_step(s);
}

// The design's own colour fields that the look fills.
void design_fields(const SystemLook& s) {
  design_header& d = design_state().settings;
  d.window_color = s.window_colour[0];
  d.menu_text_color = s.menu_text;
  d.active_caption_color = s.active_caption;
  d.inactive_caption_color = s.inactive_caption;
  d.caption_text_color = s.caption_text;
  d.inactive_caption_text_color = s.inactive_caption_text;
  d.highlight_text_color = s.highlight_text[0];
  d.desktop_color = s.desktop;
  if (s.tooltip_text >= 0) design_state().tooltip_text_color = s.tooltip_text;
  if (s.tooltip_back >= 0) design_state().tooltip_back_color = s.tooltip_back;
}

}  // namespace

void apply_system_colors() {
  SystemLook& s = system_look();
  const platform::VersionProfile v = platform::version_profile();
  const bool vista_or_7 = v.true_major == 6 && v.true_minor < 2;
  if (vista_or_7 && (s.look_flags & 0x10000)) return;
  const bool flat = depth_language_and_menus(s);
  shades_and_selection(s, flat);
  captions(s);
  if (flat) {
    theme_colours(s);
  } else {
    s.menu_background = s.menubar[0];
    s.contrast = label_color_for(s.highlight[0] >= 0 ? s.highlight[0] : 0);
    s.look_flags |= kNoThemeColours;
    s.menubar_border_dark = 0;
  }
  other_slots(s, flat);
  metrics_and_fonts(s);
  design_fields(s);
  windows_palette().changed = true;
  realize_palette();
}

}  // namespace qe
