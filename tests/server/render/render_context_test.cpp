#include "server/render/render_context.h"

#include <gtest/gtest.h>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/render/display_rec.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

long used_blocks() {
  long used_bytes = 0, blocks = 0, free_bytes = 0, free_blocks = 0, node_bytes = 0, nodes = 0;
  (void)qe_alloc_check(&used_bytes, &blocks, &free_bytes, &free_blocks, &node_bytes, &nodes);
  return blocks;
}

TEST(RenderContext, FreesThePointBufferAndTheWholeContext) {
  const long before = used_blocks();
  // A context with its point buffer, its own pixels and row table, and points in the list.
  display_rec* d = create_display(16, 8, int32_t(0x80000000u) | 32);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(pixel_list.entries, nullptr);
  auto* pixels = static_cast<uint8_t*>(mem_alloc(long(d->bytes_per_line) * 8));
  surface_set_depth(pixels, kRowsTopDown, d);
  ASSERT_TRUE(d->flags & kOwnsPixels);
  record_pixel(nullptr, 1, 2, 3);
  ASSERT_GT(pixel_list.count, 0);
  render_context() = d;

  free_render_context(render_context());
  EXPECT_EQ(pixel_list.entries, nullptr);
  EXPECT_EQ(pixel_list.count, 0);
  EXPECT_EQ(render_context(), nullptr);
  EXPECT_EQ(used_blocks(), before) << "every block of the context is back";

  // Without a context only a point buffer is freed; with neither nothing happens.
  record_pixel(nullptr, 1, 2, 3);
  free_render_context(nullptr);
  free_render_context(nullptr);
  EXPECT_EQ(pixel_list.entries, nullptr);
  EXPECT_EQ(used_blocks(), before);
}

}  // namespace
}  // namespace qe
