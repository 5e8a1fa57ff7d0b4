// The glyph editor: the edit image on the server, its tools, undo and shifts.
#include "tools/QeShowFont/glyph_editor.h"

#include <cstdlib>

#include "form_headers/QeShowFont.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/vectors/graphic.h"
#include "tools/QeShowFont/glyph_image.h"

namespace qe::showfont {
namespace {

constexpr int kTree = 9;
constexpr int kOk = -3, kCancel = -2, kClose = -8, kYes = -5;
constexpr int kZoom = 16;

struct Session {
  Editor* e;
  uint16_t code;
  EditImage image;
  UndoStack undo;
  bool changed = false;
};

void show(Session& s) {
  const auto bmp = to_bmp(s.image);
  qe_set_bitmap(kTree, EDIT_IMAGE, QE_BMP_BITMAP, bmp.data(), static_cast<long>(bmp.size()));
  qe_obj_redraw(kTree, EDIT_IMAGE);
}

// The zoom: 16, halved while the picture is wider or taller than three
// quarters of the work area, down to 100 pixels at the least.
int zoom_for(const EditImage& img) {
  int w = 0, h = 0;
  if (!work_area_size(&w, &h)) return kZoom;
  int zoom = kZoom;
  while (zoom > 1 && (img.width * zoom > w * 3 / 4 || img.height * zoom > h * 3 / 4) && img.width * zoom > 100 &&
         img.height * zoom > 100)
    zoom /= 2;
  return zoom;
}

void select_mode(int mode) {
  qe_set_bitmap_mode(kTree, EDIT_IMAGE, mode, 0, 0, 15, 0, 0, 0, TOOL_COMPANION, 1);
}

// The server's pixels after a drawing tool.
void read_back(Session& s) {
  long size = 0;
  void* block = qe_get_bitmap(kTree, EDIT_IMAGE, nullptr, &size);
  if (!block) return;
  EditImage now;
  const bool ok = from_bmp(static_cast<const uint8_t*>(block), static_cast<size_t>(size > 0 ? size : 0), &now);
  qe_free(block);
  if (!ok || now == s.image) return;
  s.undo.push(s.image);
  s.image = std::move(now);
  s.changed = true;
}

void change(Session& s, EditImage next) {
  s.undo.push(s.image);
  s.image = std::move(next);
  s.changed = true;
  show(s);
}

void shift(Session& s, int dx, int dy) {
  const Editor& e = *s.e;
  const qef_glyph g = glyph_of_image(s.image, e.font.grey(), e.font.metrics.descent, s.code);
  change(s, image_of_glyph(&g, e.font.grey(), s.image.width, s.image.height, e.font.metrics.descent, dx, dy));
}

void new_advance(Session& s) {
  int32_t count = 0, position = 0;
  char text[64] = {};
  qe_get_spin_controlA(kTree, ADVANCE, &count, &position, text);
  const int advance = std::atoi(text);
  if (advance <= 0 || advance > 255 || advance == s.image.width) return;
  const Editor& e = *s.e;
  const qef_glyph g = glyph_of_image(s.image, e.font.grey(), e.font.metrics.descent, s.code);
  change(s, image_of_glyph(&g, e.font.grey(), advance, s.image.height, e.font.metrics.descent));
}

}  // namespace

bool edit_glyph(Editor& e, uint16_t code) {
  Session s{&e, code, {}, {}, false};
  qef_glyph original;
  const bool had = e.font.glyph(code, &original);
  const int width = had && e.font.proportional() ? original.box.advance : e.font.metrics.avg_width;
  s.image = image_of_glyph(had ? &original : nullptr, e.font.grey(), std::max(width, 1),
                           std::max(e.font.metrics.cell_height, 1), e.font.metrics.descent);
  show(s);
  const int zoom = zoom_for(s.image);
  qe_set_obj_zoom(kTree, EDIT_IMAGE, zoom, zoom);
  qe_set_spin_controlA(kTree, ADVANCE, 255, s.image.width, "%g;0.0;1.0");
  qe_obj_state(kTree, ADVANCE, e.font.proportional() ? 0 : 0x8);
  select_mode(1);
  qe_form_draw(kTree);
  constexpr int kTools[] = {TOOL_PEN, TOOL_LINE, TOOL_RECT, TOOL_FILLED, TOOL_ELLIPSE, TOOL_POINT, TOOL_FILL};
  constexpr int kModes[] = {2, 3, 4, 5, 6, 1, 8};
  int code_in = 0;
  bool keep = false;
  for (;;) {
    code_in = qe_event();
    if (code_in == kOk) {
      read_back(s);
      keep = true;
      break;
    }
    if (code_in == kCancel) break;
    if (code_in == kClose) {
      read_back(s);
      keep = s.changed && qe_dialogA(e.rsc, KEEP_GLYPH) == kYes;
      break;
    }
    bool tool = false;
    for (int i = 0; i < 7; ++i)
      if (code_in == kTools[i]) select_mode(kModes[i]), tool = true;
    if (tool) continue;
    switch (code_in) {
      case EDIT_IMAGE: read_back(s); break;
      case UNDO:
        if (s.undo.undo(&s.image)) show(s);
        break;
      case REDO:
        if (s.undo.redo(&s.image)) show(s);
        break;
      case SHIFT_LEFT: shift(s, -1, 0); break;
      case SHIFT_RIGHT: shift(s, 1, 0); break;
      case SHIFT_UP: shift(s, 0, 1); break;
      case SHIFT_DOWN: shift(s, 0, -1); break;
      case CLEAR: change(s, image_of_glyph(nullptr, false, s.image.width, s.image.height, 0)); break;
      case ADVANCE: new_advance(s); break;
      default: break;
    }
  }
  qe_form_redraw(kTree);
  if (!keep) return false;  // the font was never touched: the old record stays
  e.font.set_glyph(glyph_of_image(s.image, e.font.grey(), e.font.metrics.descent, code));
  e.changed = true;
  return true;
}

}  // namespace qe::showfont
