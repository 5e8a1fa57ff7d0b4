// The windows this process opened with qe_form_draw_ext, for qe_form_redraw.
#pragma once
#include <cstdint>
#include <vector>

namespace qe::objects {

struct OpenWindow {
  int32_t resource;
  int32_t tree;
  int32_t window;
};

const std::vector<OpenWindow>& open_windows();
// Frees the list (the last record went, or a test starts afresh).
void forget_open_windows();

}  // namespace qe::objects
