// Layered windows with per-pixel alpha: what they show, and where they take
// the pointer (only where their pixels are not fully transparent).
#include <vector>

#include "platform/display/window_model.h"
#include "platform/display/window_record.h"

namespace qe::platform {
namespace {

// The pixels of a 32-bit surface with alpha above 0, as runs of each row.
Region alpha_region(const Surface& s) {
  std::vector<Rect> runs;
  for (int32_t y = 0; y < s.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(s.row(y));
    for (int32_t x = 0; x < s.width();) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < s.width() && (row[x] >> 24) != 0) ++x;
      runs.push_back({start, y, x, y + 1});
    }
  }
  Region r;
  r.set(runs);
  return r;
}

}  // namespace

bool WindowModel::update_layered(WindowId w, const Surface& content) {
  Window* win = find(w);
  if (!win) return false;
  if (content.format() != PixelFormat::Argb8888 && content.format() != PixelFormat::Argb8888Premul) return false;
  Region area = alpha_region(content);
  if (area.failed()) return false;
  if (win->canvas) {
    win->canvas->reset_clip();
    win->canvas->blit({0, 0}, content, content.bounds());
  }
  win->layered = std::move(area);
  backend_->set_input_shape(w, &*win->layered);
  return true;
}

}  // namespace qe::platform
