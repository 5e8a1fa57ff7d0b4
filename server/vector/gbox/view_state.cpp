#include "server/vector/gbox/view_state.h"

#include <algorithm>
#include <unordered_map>

namespace qe {
namespace {

std::unordered_map<const gbox_rec*, GboxViewState>& states() {
  static std::unordered_map<const gbox_rec*, GboxViewState> s;
  return s;
}

}  // namespace

GboxViewState& gbox_view_state(const gbox_rec* box) {
  GboxViewState& s = states()[box];
  if (!std::equal(s.seen, s.seen + 9, box->stored)) {
    s = GboxViewState{};
    std::copy_n(box->stored, 9, s.seen);
  }
  return s;
}

void gbox_view_state_seen(const gbox_rec* box) {
  auto it = states().find(box);
  if (it != states().end()) std::copy_n(box->stored, 9, it->second.seen);
}

void gbox_forget_view_state(const gbox_rec* box) { states().erase(box); }

}  // namespace qe
