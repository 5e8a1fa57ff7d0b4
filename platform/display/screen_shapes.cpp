// Pointer shapes and screen outlines of the Display: the bookkeeping is the
// same for every backend, the backend makes and shows.
#include "platform/display/screen_shapes.h"

#include <algorithm>
#include <cstring>

#include "platform/display/window_model.h"
#include "platform/version_profile.h"

namespace qe::platform {

std::vector<Rect> ring_strips(const Rect& r) {
  std::vector<Rect> out;
  if (r.empty()) return out;
  out.push_back({r.left, r.top, r.right, r.top + 1});
  if (r.height() > 1) out.push_back({r.left, r.bottom - 1, r.right, r.bottom});
  if (r.height() > 2) {
    out.push_back({r.left, r.top + 1, r.left + 1, r.bottom - 1});
    if (r.width() > 1) out.push_back({r.right - 1, r.top + 1, r.right, r.bottom - 1});
  }
  return out;
}

CursorId Display::Cursors::add(PointerShape shape) {
  const uint64_t handle = backend.make_cursor(shape);
  if (handle == 0) return kNoCursor;
  const CursorId id = next++;
  table[id] = {std::move(shape), handle};
  return id;
}

CursorId Display::cursor_standard(StandardCursor shape) {
  const size_t i = size_t(shape);
  if (i >= cursors_->standard.size()) return kNoCursor;
  CursorId& id = cursors_->standard[i];
  if (id == kNoCursor) id = cursors_->add(PointerShape{shape, {}, {}});
  return id;
}

CursorId Display::cursor_create(const Surface& image, Point hot) {
  if (image.format() != PixelFormat::Argb8888Premul || image.size() != Size{kCursorSide, kCursorSide})
    return kNoCursor;
  PointerShape shape;
  shape.pixels.resize(size_t(kCursorSide) * kCursorSide);
  for (int32_t y = 0; y < kCursorSide; ++y)
    std::memcpy(&shape.pixels[size_t(y) * kCursorSide], image.row(y), size_t(kCursorSide) * 4);
  // X wants the hot spot inside the image; callers' spots are not checked.
  shape.hot = {std::clamp(hot.x, 0, kCursorSide - 1), std::clamp(hot.y, 0, kCursorSide - 1)};
  return cursors_->add(std::move(shape));
}

bool Display::cursor_destroy(CursorId c) {
  auto it = cursors_->table.find(c);
  if (it == cursors_->table.end() || it->second.shape.standard) return false;
  if (cursors_->current == c) {
    cursors_->current = kNoCursor;
    model_->backend().show_cursor(0);
  }
  model_->backend().free_cursor(it->second.handle);
  cursors_->table.erase(it);
  return true;
}

bool Display::set_cursor(CursorId c) {
  auto it = cursors_->table.find(c);
  if (it == cursors_->table.end()) return false;
  if (cursors_->current != c) model_->backend().show_cursor(it->second.handle);
  cursors_->current = c;
  return true;
}

CursorId Display::cursor() const { return cursors_->current; }

PointerShape Display::cursor_shape() const {
  auto it = cursors_->table.find(cursors_->current);
  if (it == cursors_->table.end()) return PointerShape{StandardCursor::Arrow, {}, {}};
  return it->second.shape;
}

int Display::system_metric(int index) const {
  constexpr int kCxCursor = 13, kCyCursor = 14;
  if (index == kCxCursor || index == kCyCursor) return model_->backend().cursor_size();
  return platform::system_metric(index);
}

bool Display::screen_xor_outline(const Rect& screen, int rings) {
  std::vector<Rect> list;
  Rect r = screen;
  for (int k = 0; k < rings && !r.empty(); ++k) {
    list.push_back(r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (list.empty()) return false;
  model_->backend().xor_outline(list);
  return true;
}

bool Display::reconfigure_memory(const MemoryConfig& config) {
  if (!in_memory()) return false;
  if (model_->backend().reconfigure(config)) model_->on_screen_changed();
  return true;
}

}  // namespace qe::platform
