// Object texts and captions (commands 52 and 191) and the typed entry points
// for callers inside the server.
#pragma once
#include <cstdint>

#include "server/objects/object.h"

namespace qe {

// flag_b: the text was set by a client.
inline constexpr uint8_t kFlagBTextSet = 0x01;
// The most copies a repetition form ("#n#c") may ask for.
inline constexpr uint64_t kMaxRepetitions = 65535;

// Replaces the heap text in `*slot` by `text` (null frees it), expanding the
// repetition form "#" digits "#" character. false (slot unchanged, error 9)
// for a count above kMaxRepetitions or without memory.
[[nodiscard]] bool assign_text(char16_t** slot, const char16_t* text);

// The text of an object: a label, an edit value, a list line or an element.
// `index` selects the line or element (-1 the current one), or carries the
// mode byte 0x80 (cursor through set_pos) or 0x40 (cursor steps) on top.
// 1 when set or already equal, 0 for nothing to do, -1 with the error word.
int32_t set_text(obj_rec* obj, const char16_t* text, int32_t index = -1);
// The caption of a window, list, I_BOX or graphic box; 0 or -1.
int32_t set_caption(obj_rec* obj, const char16_t* caption);
// Shows a window's new caption: the platform window's title, or for a window
// without a frame its caption band drawn again.
void refresh_window_caption(obj_rec* window, int32_t old_elements, const char16_t* caption);
// Forgets the drawn rectangle of an I_BOX element (-1 or out of range: all).
void clear_element_rects(obj_rec* obj, int32_t element);

}  // namespace qe
