// Stand-in for the picture drawing of forms: the inline icons of texts are laid
// out and their images resolved, but not drawn yet. Calls are recorded.
#pragma once
#include <cstdint>

#include "server/text/text_output.h"

namespace qe {

// Draws `image` scaled to w x h with its top-left corner at (x, y).
void draw_image_at(const inline_image& image, int32_t x, int32_t y, int32_t w, int32_t h);

struct DrawImageCall {
  inline_image image;
  int32_t x, y, w, h;
};
extern DrawImageCall draw_image_last;
extern int draw_image_calls;

}  // namespace qe
