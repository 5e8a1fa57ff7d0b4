// Freeing what a box's drawing passes leave behind.
#include "server/vector/gbox/render_caches.h"

#include <cstring>

#include "server/core/memory.h"
#include "server/vector/standin_raster.h"
#include "server/vector/surface.h"

namespace qe {

gbox_sprite* pass_sprites = nullptr;
int32_t pass_sprite_count = 0;

void free_element_raster(gbox_element_raster* raster) {
  if (!raster) return;
  if (display_rec* d = raster->surface) {
    if (d->flags & kOwnsPixels) mem_free(d->pixels);
    surface_free_bits(d);
    mem_free(d);
  }
  mem_free(raster->pixels[0]);
  mem_free(raster->pixels[1]);
  mem_free(raster);
}

void free_sprite(gbox_sprite* sprite) {
  if (!sprite) return;
  mem_free(sprite->pixels);
  mem_free(sprite->work);
  *sprite = gbox_sprite{};
}

gbox_sprite* copy_sprite(const gbox_sprite* sprite) {
  if (!sprite) return nullptr;
  auto* copy = static_cast<gbox_sprite*>(mem_alloc(sizeof(gbox_sprite)));
  if (!copy) return nullptr;
  *copy = *sprite;
  copy->work = nullptr;  // the pass's buffer stays with the pass
  copy->pixels = nullptr;
  if (sprite->pixels && sprite->size > 0) {
    copy->pixels = mem_alloc_raw(sprite->size);
    if (!copy->pixels) {
      mem_free(copy);
      return nullptr;
    }
    std::memcpy(copy->pixels, sprite->pixels, static_cast<size_t>(sprite->size));
  }
  return copy;
}

void free_block_cache(block_cache_entry* entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) mem_free(entries[i].points);
  mem_free(entries);
  if (current_cache_pair.ellipse_cache == entries) {
    current_cache_pair.ellipse_cache = nullptr;
    current_cache_pair.ellipse_count = 0;
  }
}

void free_shape_cache(shape_cache_entry* entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) {
    mem_free(entries[i].input);
    mem_free(entries[i].output);
  }
  mem_free(entries);
  if (current_cache_pair.shape_cache == entries) {
    current_cache_pair.shape_cache = nullptr;
    current_cache_pair.shape_count = 0;
  }
}

}  // namespace qe
