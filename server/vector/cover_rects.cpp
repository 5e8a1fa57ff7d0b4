#include "server/vector/cover_rects.h"

#include <algorithm>

#include "server/vector/surface_moves.h"

namespace qe {

namespace {

inline constexpr int kFlagTopWindowsOnly = 172;
inline constexpr int32_t kCoverFocusState = 7;

// The covers in force: a record not among them is not ours to restore.
std::vector<CoverSaved*>& live_covers() {
  static std::vector<CoverSaved*> covers;
  return covers;
}

}  // namespace

CoverSaved* push_cover_rects(const QeRect* r) {
  const RectList outer = rect_list;
  if (r) {
    rect_list = RectList{};
    rect_list_alloc(1);
    if (rect_list.items) rect_list.items[rect_list.count++] = *r;
  }
  CoverSaved* saved = nullptr;
  if (rect_list.items) {
    std::vector<window_rec>& stack = window_stack();
    const size_t count = stack.size();
    size_t keep = count;
    if (test_state_flag(kFlagTopWindowsOnly))
      keep = std::min(count, size_t(std::max<int32_t>(top_window_index, -1) + 1));
    std::vector<window_rec> covered;
    covered.reserve((count + size_t(rect_list.count) + 16) / 16 * 16);
    covered.assign(stack.begin(), stack.begin() + ptrdiff_t(keep));
    for (int32_t i = 0; i < rect_list.count; ++i) {
      window_rec w{};
      const QeRect& c = rect_list.items[i];
      w.x = c.x, w.y = c.y, w.w = c.w, w.h = c.h;
      w.focus_state = kCoverFocusState;
      w.display_state = kCoverFocusState;  // always shown: the visible pieces leave it out
      covered.push_back(w);
    }
    saved = new CoverSaved{std::move(stack)};
    stack = std::move(covered);
    live_covers().push_back(saved);
  }
  if (r) {
    rect_list_free();
    rect_list = outer;
  }
  return saved;
}

void pop_cover_rects(CoverSaved* saved) {
  auto& covers = live_covers();
  const auto it = std::find(covers.begin(), covers.end(), saved);
  if (!saved || it == covers.end()) return;
  covers.erase(it);
  std::vector<window_rec>& current = window_stack();
  std::vector<window_rec>& old = saved->stack;
  for (size_t i = current.size(); i-- > 1;) {
    if (!current[i].tree) continue;
    for (size_t j = old.size(); j-- > 1;)
      if (old[j].tree == current[i].tree) {
        old[j].buffer_surface = current[i].buffer_surface;
        old[j].gradient = current[i].gradient;
        break;
      }
  }
  current = std::move(old);
  delete saved;
}

}  // namespace qe
