#include "server/text/standin_text.h"

#include "server/forms/draw_env.h"
#include "server/win32/gdi_objects.h"

namespace qe {

int32_t char_script(const char16_t*) { return 0; }

int32_t fixed_font_offset() { return 0; }

RenderTextCalls& render_text_calls() {
  static RenderTextCalls c;
  return c;
}

void render_text(int32_t, int32_t y, int32_t x, const char16_t* text) {
  if (!text) return;
  RenderTextCalls& c = render_text_calls();
  const DrawingState& s = drawing_state();
  ++c.count;
  c.clip[0] = s.clip.x, c.clip[1] = s.clip.y, c.clip[2] = s.clip.w, c.clip[3] = s.clip.h;
  c.x = x, c.y = y;
  c.colour = drawing_state().text_colour;
}

}  // namespace qe
