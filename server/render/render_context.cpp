#include "server/render/render_context.h"

#include "server/core/memory.h"
#include "server/render/display_rec.h"
#include "server/vector/surface.h"

namespace qe {

display_rec*& render_context() {
  static display_rec* context = nullptr;
  return context;
}

void free_render_context(display_rec* context) {
  mem_free(pixel_list.entries);
  pixel_list = PixelList{};
  if (!context) return;
  if (context->flags & kOwnsPixels) mem_free(context->pixels);
  context->pixels = nullptr;
  surface_free_bits(context);
  mem_free(context);
  if (render_context() == context) render_context() = nullptr;
}

}  // namespace qe
