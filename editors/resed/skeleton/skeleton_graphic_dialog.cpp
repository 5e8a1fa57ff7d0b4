// The view and grid of a graphic box's set_ function: tree 12, then dialog 35
// for the mouse tool of a box that takes input.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton_templates.h"
#include "library/Sarvint9.h"
#include "library/objects/bmp_frame.h"
#include "library/objects/caption_text.h"
#include "library/objects/choices.h"

namespace qe::resed::skeleton {
namespace {

constexpr int kTree = 12, kToolDialog = 35, kCaptionText = 30, kTextPool = -2;
constexpr int kViewMode = 45, kGridKind = 233, kPalette = 236, kColourName = 706;
constexpr int kViewFields[8] = {47, 133, 135, 137, 140, 146, 148, 150};
constexpr int kGridFields[4] = {153, 194, 230, 232};
constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kPaletteColumns = 16, kPaletteRows = 2;
constexpr int kPresetColour = 2;

std::string field(int object) {
  char value[512] = {};
  qe_get_etextA(kTree, object, value, nullptr, nullptr);
  std::string s = value;
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

void clear(int object) { qe_set_text_unformatedA(kTree, object, "", 0); }

void grid_fields_usable(bool on) {
  for (int object : kGridFields) qe_set_handling(kTree, object, 1, on ? 1 : 0);
}

// Pixel rows, as qe_set_pixels and a click's cursor count them, run from
// the bottom: the palette's first row is the picture's row 1.
int pixel_row(int display_row) { return kPaletteRows - 1 - display_row; }

// One pixel a palette colour, 16 x 2, written by qe_set_pixels into a blank
// 24-bit picture; the object's zoom bytes show each as a 16-pixel cell.
void show_palette() {
  constexpr uint32_t kStride = kPaletteColumns * 3, kBytes = kStride * kPaletteRows;
  const std::vector<uint8_t> bmp = bmp_frame(kPaletteColumns, kPaletteRows, 24, 0, kBytes);
  qe_set_bitmap(kTree, kPalette, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
  qe_pixel pixels[32] = {};
  for (int i = 0; i < 32; ++i) {
    pixels[i].x = int16_t(i % kPaletteColumns);
    pixels[i].y = int16_t(pixel_row(i / kPaletteColumns));
    pixels[i].color = kGridPalette[i];
    pixels[i].flags[0] = 1;
    pixels[i].flags[1] = 255;  // opaque
  }
  qe_set_pixels(kTree, kPalette, pixels, 32);
}

// The chosen colour's constant beside the palette (its number where it has none).
void show_colour(int colour) {
  std::string shown = colour_constant(colour);
  if (shown.empty()) shown = std::to_string(colour);
  qe_set_text_unformatedA(kTree, kColourName, shown.c_str(), 0);
}

// The palette colour under a click into the bitmap, -1 outside.
int clicked_colour() {
  Qe_event e{};
  qe_get_event_info(&e);
  if (e.cursor_x1 < 0 || e.cursor_x1 >= kPaletteColumns || e.cursor_y1 < 0 || e.cursor_y1 >= kPaletteRows) return -1;
  return kGridPalette[pixel_row(e.cursor_y1) * kPaletteColumns + e.cursor_x1];
}

void prepare(std::string_view name) {
  qe_wchar title[1024] = {};
  qe_get_textW(kTextPool, kCaptionText, title, 0);
  std::u16string caption = reinterpret_cast<const char16_t*>(title);
  for (char c : name) caption += char16_t(static_cast<unsigned char>(c));
  set_caption_text(kTree, -1, caption);
  for (int object : kViewFields) clear(object);
  for (int object : kGridFields) clear(object);
  qe_set_pos(kTree, kViewMode, 0);
  qe_set_pos(kTree, kGridKind, 0);
  grid_fields_usable(false);
  show_palette();
  show_colour(kPresetColour);
}

}  // namespace

bool set_graphic_template(std::string& text, std::string_view name, const TextStyle& style, bool interactive,
                          ToolQuestion& tool, std::string_view /*window_name*/, int work_width, int work_height) {
  Designer& d = designer();
  GraphicSettings s;
  s.grid_colour = kPresetColour;
  int e = 0;
  {
    CurrentRsc form(d.form_rsc);
    prepare(name);
    const int window = qe_form_draw(kTree);
    for (;;) {
      e = resed_next_event();
      if (e == kOk || e == kCancel || e == kClose) break;
      if (e == kGridKind) {
        grid_fields_usable(qe_get_pos(kTree, kGridKind) != 0);
      } else if (e == kPalette) {
        if (const int colour = clicked_colour(); colour >= 0) {
          s.grid_colour = colour;
          show_colour(colour);
        }
      }
    }
    if (e == kOk) {
      s.view_mode = qe_get_pos(kTree, kViewMode);
      for (size_t i = 0; i < 8; ++i) s.view[i] = field(kViewFields[i]);
      s.grid = qe_get_pos(kTree, kGridKind);
      for (size_t i = 0; i < 4; ++i) s.grid_values[i] = field(kGridFields[i]);
    }
    if (window > 0) qe_form_redraw(window);
  }
  if (e != kOk) return false;
  if (interactive && !tool.declined) {
    const std::string object(name);
    if (qe_dialogA(d.form_rsc, kToolDialog, object.c_str()) == QE_YES) s.tool = true;
    else tool.declined = true;
  }
  set_graphic_text(text, name, style, s, work_width, work_height);
  return true;
}

}  // namespace qe::resed::skeleton
