// The settings dialog: fonts, colours of the text and the syntax classes,
// emulation, tabs, indenting and the encoding. Changes are made on a draft;
// OK takes them, Cancel only undoes the encoding and the font shown.
#include <algorithm>
#include <array>
#include <vector>

#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/colors.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/images/bitmap.h"
#include "tools/QeWrite/encoding_list.h"
#include "tools/QeWrite/encodings.h"
#include "tools/QeWrite/palette_grid.h"
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr int kTree = 15;
constexpr int kHeightList = 117, kBold = 115, kTarget = 121, kPalette = 122, kDefaultColour = 84;
constexpr int kClassBold = 126, kClassUnderlined = 127, kPage = 85, kInsert = 95, kEmulation = 120;
constexpr int kTabSpaces = 111, kTabWidth = 112, kIndent = 131, kDefaults = 123;
constexpr int kTextPool = -2;
constexpr int kOn = 2;  // the state bit of a switch that is on
constexpr int kSelectable = 1;
constexpr int kClosed = -8;
constexpr int kServerColours = -2, kServerBackground = 275, kServerText = 285;

constexpr std::array<int, 9> kHeights = {8, 10, 12, 14, 16, 18, 20, 24, 32};
constexpr std::array<int, 7> kTargetTexts = {17, 16, 5, 7, 8, 6, 9};

// What the dialog shows; the editor takes it on OK.
struct Draft {
  int height = 12, type = 0, background = -1, text = -1;
  std::array<ClassLook, 5> classes = ColourScheme{}.classes;
  bool classic = false, insert = true, indent = true;
  int tab_width = 0;  // 0: off
  int target = 0;     // 0 background, 1 text, 2.. the classes
};

bool on(int object) { return (qe_get_state(kTree, object) & kOn) != 0; }
void set_on(int object, bool value) { qe_set_state(kTree, object, kOn, value ? 1 : 0); }
void usable(int object, bool value) { qe_set_handling(kTree, object, kSelectable, value ? 1 : 0); }
int position(int object) { return std::max(qe_get_pvalue(kTree, object, -1), 0); }

// A choice of texts whose values are their positions.
void fill(int object, const std::vector<Text>& texts, int current) {
  std::vector<const qe_wchar*> list;
  std::vector<int32_t> values;
  for (const Text& t : texts) {
    list.push_back(t.c_str());
    values.push_back(int32_t(values.size()));
  }
  qe_set_para_objW(kTree, object, list.data(), values.data(), int(list.size()), current);
}

Text pool_text(int number) {
  std::vector<qe_wchar> buffer(4096, 0);
  if (qe_get_textW(kTextPool, number, buffer.data(), -1) < 0) return {};
  buffer.back() = 0;
  return buffer.data();
}

int& target_colour(Draft& d) {
  if (d.target == 0) return d.background;
  if (d.target == 1) return d.text;
  return d.classes[size_t(std::clamp(d.target - 2, 0, 4))].colour;
}

uint32_t palette_rgb(int number) {
  int r = 0, g = 0, b = 0;
  qe_get_color_nr(number, &r, &g, &b);
  return uint32_t(r & 0xff) << 16 | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff);
}

// The grid cell marked now; -1 none.
int& marked_cell() {
  static int cell = -1;
  return cell;
}

void paint_cell(int cell, int colour) {
  qe_pixel px{};
  px.x = int16_t(cell % kPaletteColumns);
  px.y = int16_t(cell / kPaletteColumns);
  px.color = colour;
  px.flags[0] = 1;
  qe_set_pixels(kTree, kPalette, &px, 1);
}

// The pool's 16-colour icons cannot hold the 120 colours: the grid is a
// bitmap made from the palette the server has now.
void show_palette() {
  const std::vector<uint8_t> bmp = palette_picture(palette_rgb);
  qe_set_bitmap(kTree, kPalette, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
  marked_cell() = -1;
}

// The target's colour marked in the grid; the cell marked before shows its
// own colour again.
void mark_target(Draft& d) {
  const int colour = target_colour(d), cell = palette_cell(colour), before = marked_cell();
  if (cell == before) return;
  if (before >= 0) paint_cell(before, palette_colour(before / kPaletteColumns, before % kPaletteColumns));
  if (cell >= 0) paint_cell(cell, mark_colour(palette_rgb(colour)));
  marked_cell() = cell;
}

void show_target(Draft& d) {
  mark_target(d);
  const bool cls = d.target >= 2;
  usable(kDefaultColour, !cls);
  usable(kClassBold, cls);
  usable(kClassUnderlined, cls);
  set_on(kDefaultColour, !cls && target_colour(d) == -1);
  set_on(kClassBold, cls && (d.classes[size_t(d.target - 2)].type & 0x80));
  set_on(kClassUnderlined, cls && (d.classes[size_t(d.target - 2)].type & 0x04));
}

void show(Draft& d) {
  std::vector<Text> heights, widths, targets;
  for (int h : kHeights) heights.push_back(Text(u"") + char16_t(u'0' + h / 10) + char16_t(u'0' + h % 10));
  for (Text& h : heights) if (h[0] == u'0') h.erase(0, 1);
  for (int w = 1; w <= 8; ++w) widths.push_back(Text(1, char16_t(u'0' + w)));
  for (int t : kTargetTexts) targets.push_back(pool_text(t));
  const auto at = std::find(kHeights.begin(), kHeights.end(), d.height);
  fill(kHeightList, heights, at == kHeights.end() ? 2 : int(at - kHeights.begin()));
  set_on(kBold, d.type == 32 || d.type == 160);
  fill(kTarget, targets, d.target);
  fill(kEmulation, {u"Modern", u"Classic"}, d.classic ? 1 : 0);
  set_on(kInsert, d.insert);
  set_on(kIndent, d.indent);
  set_on(kTabSpaces, d.tab_width > 0);
  fill(kTabWidth, widths, d.tab_width > 0 ? std::min(d.tab_width, 8) - 1 : 3);
  usable(kTabWidth, d.tab_width > 0);
  show_target(d);
}

Draft draft_of(const Program& p) {
  const EditorSettings& s = p.search_state.settings;
  Draft d;
  d.height = s.font_height;
  d.type = s.font_type;
  d.background = s.background;
  d.text = s.font_colour;
  d.classes = p.e.colours.classes;
  d.classic = !p.modern;
  d.insert = p.e.insert_mode != 0;
  d.indent = p.indent_lines;
  d.tab_width = p.tab_handling;
  return d;
}

// The switches and lists read back into the draft.
void take_controls(Draft& d) {
  d.height = kHeights[size_t(std::min(position(kHeightList), 8))];
  d.type = on(kBold) ? 32 : 0;
  d.classic = position(kEmulation) == 1;
  d.insert = on(kInsert);
  d.indent = on(kIndent);
  d.tab_width = on(kTabSpaces) ? position(kTabWidth) + 1 : 0;
}

void apply_font(const Program& p, int height, int type) {
  const int window = p.o.objects.window;
  qe_set_obj_font(window, p.o.objects.text, height, type);
  if (p.o.objects.margin >= 0) qe_set_obj_font(window, p.o.objects.margin, height, type);
}

int resolved(int colour, int server_object, int fallback) {
  if (colour >= 0) return colour;
  const int server = qe_get_color(kServerColours, server_object);
  return server >= 0 ? server : fallback;
}

void take_draft(Program& p, const Draft& d) {
  EditorSettings& s = p.search_state.settings;
  s.font_height = d.height;
  s.font_type = d.type;
  if (d.insert != (p.e.insert_mode != 0)) object_set_insert_mode(p.e, d.insert);
  p.e.insert_mode = d.insert ? 1 : 0;
  apply_font(p, d.height, d.type);
  if (p.objects.indicator >= 0) qe_set_state(p.o.objects.window, p.objects.indicator, kOn, d.insert ? 1 : 0);
  p.modern = !d.classic;
  p.e.colours.classes = d.classes;
  p.e.colours.font_type = d.type;
  s.background = d.background;
  s.font_colour = d.text;
  p.tab_handling = d.tab_width;
  p.indent_lines = d.indent;
  write_settings(p, kPartAll);
  const int back = resolved(d.background, kServerBackground, 15);
  const int fore = resolved(d.text, kServerText, 0);
  p.e.colours.text_colour = fore;
  Object desc{};
  if (qe_get_obj_desc(p.o.objects.window, p.o.objects.text, &desc) >= 0) {
    desc.color = uint8_t(back);
    desc.font_fcolor = uint8_t(fore);
    qe_set_obj_desc(p.o.objects.window, p.o.objects.text, &desc);
  }
  if (p.e.colours.on) recolour(p.e, 0, p.e.table.count);
}

// The list's entries carry their table positions as values; the kind follows
// the position (Unicode is 16-bit and keeps no encoding name).
void choose_encoding(Program& p, int position) { select_encoding(p.format, position); }

// Handles one event of the dialog; false when it ends (`ok` tells how).
bool dialog_event(Program& p, Draft& d, int code, const Qe_event& ev, bool& ok) {
  switch (code) {
    case kAnswerOk: ok = true; return false;
    case kAnswerCancel: case kClosed: return false;
    case kEncodingListObject: choose_encoding(p, position(kEncodingListObject)); break;
    case kTarget: d.target = std::min(position(kTarget), 6); show_target(d); break;
    case kPalette:
      // The palette reports the cell: row in y, column in x.
      if (ev.cursor_y1 >= 0 && ev.cursor_y1 < kPaletteRows && ev.cursor_x1 >= 0 && ev.cursor_x1 < kPaletteColumns) {
        target_colour(d) = palette_colour(ev.cursor_y1, ev.cursor_x1);
        show_target(d);
      }
      break;
    case kDefaultColour:
      if (d.target < 2) target_colour(d) = -1;
      show_target(d);
      break;
    case kClassBold: case kClassUnderlined:
      if (d.target >= 2) {
        const int bit = code == kClassBold ? 0x80 : 0x04;
        int& type = d.classes[size_t(d.target - 2)].type;
        type = on(code) ? type | bit : type & ~bit;
      }
      break;
    case kTabSpaces: usable(kTabWidth, on(kTabSpaces)); break;
    case kDefaults: d = Draft{}; show(d); break;
    default: break;
  }
  return true;
}

}  // namespace

void settings_dialog(Program& p) {
  const TextFormat before = p.format;
  Draft d = draft_of(p);
  const int caller = qe_rs_name();
  if (p.s.own_rsc >= 0) qe__rs_change(p.s.own_rsc);
  show_palette();
  show(d);
  fill(kPage, {Text()}, 0);
  show_encoding_list(p.s.encodings, current_encoding(p.format));
  qe_form_draw(kTree);
  bool ok = false;
  for (Qe_event ev{}; dialog_event(p, d, next_dialog_event(p, ev), ev, ok);) {
  }
  if (ok) take_controls(d);
  qe_form_redraw(-1);
  if (caller >= 0) qe__rs_change(caller);
  if (ok) {
    take_draft(p, d);
  } else {
    p.format = before;
    qe_set_encoding(before.encoding.c_str(), 0);
    apply_font(p, p.search_state.settings.font_height, p.search_state.settings.font_type);
  }
  show_encoding_name(p);
  free_language_resource();
}

}  // namespace qe::write
