// Stand-ins of the object drawing that later work brings and that themed
// frames call: scroll bars and the frame kind of buffered windows.
#pragma once
#include <cstdint>
#include <vector>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// An object's scroll bar: draws nothing until scroll bars are drawn; noted
// while a test records.
void draw_scroll_bar(const QeRect& r, const void* style, int32_t range, int32_t position, int32_t mode);
struct ScrollBarCall {
  QeRect rect;
  int32_t range, position, kind;
};
std::vector<ScrollBarCall>& scroll_bar_calls();
// The frame kind (alpha) of an object in a buffered window: 0 until windows
// are drawn as layered windows.
int32_t object_frame_kind(const obj_rec* window, const obj_rec* o);

}  // namespace qe
