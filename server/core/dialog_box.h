// The dialogue texts the server keeps per resource, read and set by section.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kErrNoDialogText = 0x1201f40e;
inline constexpr int32_t kErrNoDialogSection = 0x1201ee15;

// Section `number` of resource `rsc` (-1 the current one): from its kept text,
// else from its ".hin" file. Copies from `start` into the buffer of `size`
// units (0-terminated inside it). The section's length for start 0, the units
// copied for a later start, the length without a buffer; -1 without text or
// section.
int32_t read_dialog_text(int32_t rsc, int32_t number, char16_t* buffer, int32_t size, int32_t task, int32_t start);
// Sets section `number` of resource `rsc`'s kept text; 0, 1 when there is no
// memory for it (nothing changes), -1 for an unknown resource.
int32_t set_dialog_text(int32_t rsc, int32_t number, const char16_t* text);

}  // namespace qe

namespace qe {

// What a dialogue window of a resource holds: its position and colour bytes,
// the types of its first three standard buttons (-1 missing) and its text.
struct DialogInfo {
  int32_t position = 0;
  int32_t color = 0;
  int32_t buttons[3] = {-1, -1, -1};
};
// read_dialog_text of the section with the tree's number (start 0); -1 when
// the resource or the tree is missing. `info` may be null.
int32_t get_dialog_info(int32_t rsc, int32_t tree, char16_t* buffer, int32_t size, DialogInfo* info, int32_t task);

}  // namespace qe
