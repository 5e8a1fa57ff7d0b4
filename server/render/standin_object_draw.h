// Stand-ins of what object drawing calls and later work brings: the plain
// image drawer. While a test records, calls
// (and mark frames) are noted in object_draw_calls().
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

struct ObjectDrawCall {
  std::string name;
  int32_t object = -1;  // the object's number, -1 none
  std::vector<int64_t> args;
};
std::vector<ObjectDrawCall>& object_draw_calls();
int32_t object_draw_calls_named(const std::string& name);

// A plain image in a rectangle: noted with x, y, w, h.
void draw_plain_image(obj_rec* obj, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace qe
