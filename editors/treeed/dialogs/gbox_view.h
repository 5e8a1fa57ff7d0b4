// The codes of the graphic-box dialog that need no server: the view flag
// word of its controls, the button behaviour, the content kind and the
// vector object handed to the vector editor.
#pragma once
#include <cstdint>
#include <vector>

namespace qe::treeed {

// The view controls as the dialog shows them: the alignment position (one of
// the nine radios), 736 (the work area), 401 (same scale) and 787 (centred).
struct ViewControls {
  int align = 707;
  bool work_area = false, same_scale = false, centred = false;
};

inline constexpr int kAlignPositions[9] = {707, 705, 730, 431, 406, 474, 733, 732, 734};

uint32_t alignment_flags(int position);
uint32_t view_flags(const ViewControls& c);
// The controls a flag word opens with.
ViewControls view_controls_of(uint32_t flags);

// Handle bits of a button-behaviour radio, and the radio of a handle word.
uint32_t behaviour_handle(int radio);
int behaviour_radio(uint32_t handle);

// 0 nothing, 1 own vector object, 2 from the vector pool, 3 data block.
int content_kind(uint32_t attr, int length, bool has_block);

// An empty vector object of a box's size: the 52-byte header alone.
std::vector<uint8_t> empty_vector_object(int32_t width, int32_t height);
// Whether the header announces the 28-byte colour record (flag bit 0).
bool has_colour_record(const std::vector<uint8_t>& data);
// Appends the colour record and announces it in the header.
void add_colour_record(std::vector<uint8_t>& data, int32_t colour);

struct VectorBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// The box of a vector object's header; false when the data is no object.
bool vector_box(const void* data, long size, VectorBox* box);

}  // namespace qe::treeed
