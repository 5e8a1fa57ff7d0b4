#include "server/render/standin_inline_images.h"

namespace qe {

DrawImageCall draw_image_last{};
int draw_image_calls = 0;

void draw_image_at(const inline_image& image, int32_t x, int32_t y, int32_t w, int32_t h) {
  draw_image_last = {image, x, y, w, h};
  ++draw_image_calls;
}

}  // namespace qe
