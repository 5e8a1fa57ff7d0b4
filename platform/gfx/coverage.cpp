// Drawing 8-bit coverage (glyphs, text masks) in the text colour: OVER with a
// solid source through the mask, as GDI draws anti-aliased text on a
// transparent background.
#include <vector>

#include "platform/gfx/internal.h"

namespace qe::platform {

void Canvas::draw_coverage(Point dst, const Surface& mask, const Rect& mask_rect) {
  if (mask.format() != PixelFormat::A8) return;
  gfx::CopyPlan plan;
  if (!gfx::plan_copy(to_device(dst), mask_rect, mask.bounds(), &plan)) return;
  if (clip_.bounds().intersected(plan.dst).empty()) return;

  Surface& d = *surface_;
  const PixelFormat df = d.format();
  const Rgb c = text_color_;
  pixman_image_t* mi = SurfaceAccess::image(mask);
  pixman_image_t* di = SurfaceAccess::image(d);
  pixman_image_t* solid = nullptr;
  // The engine blends premultiplied targets and those without alpha; straight
  // alpha and colour tables go through the row codecs.
  if (mi && di && df != PixelFormat::Argb8888 && df != PixelFormat::Index8) {
    const pixman_color_t pc{uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257), 0xffff};
    solid = pixman_image_create_solid_fill(&pc);
  }
  const uint32_t src = gfx::argb_of(Rgb{c.r, c.g, c.b, 255});
  std::vector<uint32_t> buf;

  for_each_visible(plan.dst, [&](const Rect& b) {
    const int32_t w = int32_t(b.width()), h = int32_t(b.height());
    const int32_t mx = int32_t(b.left + plan.dx), my = int32_t(b.top + plan.dy);
    if (solid) {
      pixman_image_composite32(PIXMAN_OP_OVER, solid, mi, di, 0, 0, mx, my, b.left, b.top, w, h);
    } else {
      buf.resize(size_t(w));
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask.row(my + y) + mx;
        gfx::load_row(d, b.left, b.top + y, w, buf.data());
        gfx::convert_alpha(buf.data(), w, df, PixelFormat::Argb8888Premul);
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t a = m[x], t = buf[size_t(x)];
          if (a == 0) continue;
          uint32_t out = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t s = gfx::mul_un8((src >> shift) & 0xff, a);
            const uint32_t o = s + gfx::mul_un8((t >> shift) & 0xff, 255 - a);
            out |= std::min<uint32_t>(o, 255) << shift;
          }
          buf[size_t(x)] = out;
        }
        gfx::convert_alpha(buf.data(), w, PixelFormat::Argb8888Premul, df);
        gfx::store_row(d, b.left, b.top + y, w, buf.data());
      }
    }
    d.mark_damage(b);
  });
  if (solid) pixman_image_unref(solid);
}

}  // namespace qe::platform
