// Stand-ins of the text output that "Text in the system's fonts" brings: the
// script state of a text, the fixed font's offset and the text renderer.
#pragma once
#include <cstdint>

namespace qe {

// Classifies the text's script for shaping; the previous script state, which
// the caller gives back. Until shaping comes: 0, nothing changes.
int32_t char_script(const char16_t* text);
// The horizontal offset of the current fixed-pitch font: 0.
int32_t fixed_font_offset();
// Draws the text at (x, y) in the current font and text colour inside the
// current clip. Until fonts draw here it only counts its calls and keeps the
// clip of the last one.
void render_text(int32_t flags, int32_t y, int32_t x, const char16_t* text);
struct RenderTextCalls {
  int32_t count = 0;
  int32_t clip[4] = {};
  int32_t x = 0, y = 0, colour = 0;
};
RenderTextCalls& render_text_calls();

}  // namespace qe
