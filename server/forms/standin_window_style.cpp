// Stand-ins until the themed window frames and the frame style setter exist.
#include "server/forms/standin_window_style.h"

#include "server/core/core_tables.h"
#include "server/objects/lookup.h"

namespace qe {
namespace {

const design_style* entry_of(int32_t number) {
  design_style* styles = core_tables().design_styles;
  if (!styles || number < 0 || number >= kDesignStyleCount) return nullptr;
  return &styles[number];
}

}  // namespace

int32_t style_caption_height(const obj_rec*, int32_t number) {
  const design_style* e = entry_of(number);
  if (!e) return -1;
  const uint32_t w32 = uint32_t(e->word[32]);
  return (w32 & 0xFFFF) == 0xFFFF ? -1 : int32_t(w32 & 0xFF);
}

int32_t style_shade_mode(int32_t number) {
  const design_style* e = entry_of(number);
  if (!e) return 2;
  const uint32_t w32 = uint32_t(e->word[32]);
  if (w32 & 0xF0000) return e->word[0] == 4 ? 3 : 0;
  if (uint32_t(e->word[1]) >> 16) return 2;
  const design_style* kind_entry = number == 4 && entry_of(0) && entry_of(0)->word[0] == 7 ? entry_of(0) : e;
  if (kind_entry->word[0] == 7) return (uint32_t(e->word[28]) >> 19) & 1;
  return 2;
}

FrameStyleWidths& current_frame_widths() {
  static FrameStyleWidths widths;
  return widths;
}

bool obj_if_shown(const obj_rec* tree) { return tree && !(tree->attr & 0x800) && !test_state_flag(40); }

ScaleStandin& scale_standin() {
  static ScaleStandin s;
  return s;
}
bool window_is_scaled(const obj_rec*) { return scale_standin().window_scaled; }
bool in_scaled_group(const obj_rec*) { return scale_standin().in_group; }
int32_t scale_percent() { return scale_standin().percent; }

}  // namespace qe
