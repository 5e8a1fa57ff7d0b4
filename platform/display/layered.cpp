// Layered windows with per-pixel alpha: what they show, and where they take
// the pointer (only where their pixels are not fully transparent).
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display/window_model.h"
#include "platform/display/window_record.h"

namespace qe::platform {
namespace {

// Where the opaque pixels from x on end (eight at a time: they are all
// opaque when the alpha of their AND is).
int32_t opaque_end(const uint32_t* row, int32_t x, int32_t right) {
  for (; x + 8 <= right; x += 8)
    if (((row[x] & row[x + 1] & row[x + 2] & row[x + 3] & row[x + 4] & row[x + 5] & row[x + 6] & row[x + 7]) >>
         24) != 255)
      break;
  while (x < right && (row[x] >> 24) == 255) ++x;
  return x;
}

// The pixels of `area` of a 32-bit surface with alpha above 0, as runs of each row.
Region alpha_region(const Surface& s, const Rect& area) {
  std::vector<Rect> runs;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(s.row(y));
    for (int32_t x = area.left; x < area.right;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int32_t start = x;
      x = opaque_end(row, x, area.right);
      while (x < area.right && (row[x] >> 24) != 0) ++x;
      runs.push_back({start, y, x, y + 1});
    }
  }
  Region r;
  r.set(runs);
  return r;
}

uint32_t premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  auto ch = [&](int shift) { return (((p >> shift) & 0xff) * a + 127) / 255 << shift; };
  return a << 24 | ch(16) | ch(8) | ch(0);
}

// The colour a premultiplied pixel has at full strength.
uint32_t opaque_colour(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 0) return 0xff000000u;
  if (a == 255) return p;
  auto ch = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xff) * 255 + a / 2) / a) << shift; };
  return 0xff000000u | ch(16) | ch(8) | ch(0);
}

}  // namespace

bool WindowModel::set_layered(WindowId w) {
  Window* win = find(w);
  if (!win) return false;
  if (win->alpha_mode) return true;
  change_layout([&] {
    win->alpha_mode = true;
    win->alpha_shown = false;
  });
  win->layered = Region();
  backend_->set_input_shape(w, &*win->layered);
  backend_->set_layered_shape(w, nullptr);
  return true;
}

bool WindowModel::layered(WindowId w) const {
  const Window* win = find(w);
  return win && win->alpha_mode;
}

const Surface* WindowModel::layered_pixels(WindowId w) const {
  const Window* win = find(w);
  if (!win || !win->alpha_mode || !win->premul || !(win->premul->size() == win->store->size())) return nullptr;
  return win->premul.get();
}

bool WindowModel::update_layered(WindowId w, const Surface& content, const Rect* dirty, const Point* position) {
  Window* win = find(w);
  if (!win) return false;
  const bool premul_in = content.format() == PixelFormat::Argb8888Premul;
  if (content.format() != PixelFormat::Argb8888 && !premul_in) return false;
  if (position && (position->x != win->client.left || position->y != win->client.top))
    if (!set_geometry(w, win->client.translated(position->x - win->client.left, position->y - win->client.top)))
      return false;
  if (!win->alpha_mode || win->store->format() != PixelFormat::Xrgb8888) {
    // Before set_layered: the colours as they are, opaque.
    Region area = alpha_region(content, content.bounds());
    if (area.failed()) return false;
    if (win->canvas) {
      win->canvas->reset_clip();
      win->canvas->blit({0, 0}, content, content.bounds());
    }
    win->layered = std::move(area);
    backend_->set_input_shape(w, &*win->layered);
    return true;
  }
  const Rect bounds = win->store->bounds();
  if (!win->premul || !(win->premul->size() == win->store->size())) {
    win->premul = Surface::create(PixelFormat::Argb8888Premul, win->store->size());
    if (!win->premul) return false;
    win->layered = Region();
  }
  Rect r = content.bounds().intersected(bounds);
  if (dirty) r = r.intersected(*dirty);
  if (!r.empty()) {
    // The pixels with alpha are noted as they are copied (premultiplying
    // keeps alpha): one pass over the window, not two.
    std::vector<Rect> runs;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      const auto* in = reinterpret_cast<const uint32_t*>(content.row(y));
      auto* out = reinterpret_cast<uint32_t*>(win->premul->row(y));
      auto* shown = reinterpret_cast<uint32_t*>(win->store->row(y));
      int32_t run = -1;  // where the current run of pixels with alpha started
      auto end_run = [&](int32_t x) {
        if (run >= 0) runs.push_back({run, y, x, y + 1});
        run = -1;
      };
      for (int32_t x = r.left; x < r.right;) {
        // Opaque runs are the same in all three: copied whole.
        if (const int32_t end = opaque_end(in, x, r.right); end > x) {
          std::memcpy(out + x, in + x, size_t(end - x) * 4);
          std::memcpy(shown + x, in + x, size_t(end - x) * 4);
          if (run < 0) run = x;
          x = end;
          continue;
        }
        out[x] = premul_in ? in[x] : premultiplied(in[x]);
        shown[x] = opaque_colour(out[x]);
        if (out[x] >> 24) {
          if (run < 0) run = x;
        } else {
          end_run(x);
        }
        ++x;
      }
      end_run(r.right);
    }
    Region changed;
    changed.set(runs);
    if (changed.failed()) return false;
    Region area = win->layered ? *win->layered : Region();
    area.subtract(Region(r));
    area.unite(changed);
    win->layered = std::move(area);
  }
  if (!win->alpha_shown) {
    win->alpha_shown = true;
    r = bounds;
  }
  win->store->mark_damage(r);
  backend_->set_input_shape(w, &*win->layered);
  backend_->set_layered_shape(w, &*win->layered);
  return true;
}

}  // namespace qe::platform
