#include "editors/treeed/dialogs/gbox_view.h"

#include <cstring>

#include "library/vectors/vector.h"

namespace qe::treeed {
namespace {

constexpr uint32_t kAlignFlags[9] = {0x2200, 0x100, 0x400, 0x1000, 0x1100, 0x1400, 0x4000, 0x4100, 0x4400};
constexpr uint32_t kSameScale = 0x8800, kWorkArea = 0x400000;
constexpr size_t kFlagsOffset = 24;

void put_word(std::vector<uint8_t>& d, size_t at, int32_t w) { std::memcpy(d.data() + at, &w, 4); }

}  // namespace

uint32_t alignment_flags(int position) {
  for (int i = 0; i < 9; ++i)
    if (kAlignPositions[i] == position) return kAlignFlags[i];
  return kAlignFlags[0];
}

uint32_t view_flags(const ViewControls& c) {
  uint32_t f = alignment_flags(c.align);
  if (c.work_area) f |= kWorkArea;
  f |= c.same_scale ? kSameScale | (c.centred ? 0x1u : 0u) : 0x2u;
  return f;
}

ViewControls view_controls_of(uint32_t flags) {
  ViewControls c;
  // The same-scale bits share the alignment's byte range: they do not choose a position.
  const uint32_t align = flags & 0xFFF00u & ~kSameScale;
  for (int i = 0; i < 9; ++i)
    if (kAlignFlags[i] == align) c.align = kAlignPositions[i];
  c.work_area = (flags & kWorkArea) != 0;
  c.same_scale = (flags & kSameScale) == kSameScale;
  c.centred = (flags & 0xF) == 1 || (flags & 0xF) == 2;
  return c;
}

uint32_t behaviour_handle(int radio) {
  switch (radio) {
    case 946: return 0x1000;
    case 947: return 0x100;
    case 950: return 0x1800;
    default: return 0;
  }
}

int behaviour_radio(uint32_t handle) {
  if ((handle & 0x1100) == 0) return 918;
  if ((handle & 0x1900) == 0x1000) return 946;
  if (handle & 0x100) return 947;
  return (handle & 0x800) ? 950 : 918;
}

int content_kind(uint32_t attr, int length, bool has_block) {
  if (attr & 0x40000000) return 2;
  if (length >= 1) return 1;
  return has_block ? 3 : 0;
}

std::vector<uint8_t> empty_vector_object(int32_t width, int32_t height) {
  std::vector<uint8_t> d(QE_VO_HEADER_SIZE, 0);
  put_word(d, 0, 1);
  put_word(d, 4, QE_VO_HEADER_SIZE);
  put_word(d, 8, 0);
  put_word(d, 12, 1 - height);
  put_word(d, 16, width);
  put_word(d, 20, height);
  return d;
}

bool has_colour_record(const std::vector<uint8_t>& data) {
  if (data.size() < QE_VO_HEADER_SIZE) return false;
  int32_t flags = 0;
  std::memcpy(&flags, data.data() + kFlagsOffset, 4);
  return (flags & QE_VO_BACKGROUND) != 0;
}

void add_colour_record(std::vector<uint8_t>& data, int32_t colour) {
  if (data.size() < QE_VO_HEADER_SIZE) return;
  int32_t flags = 0;
  std::memcpy(&flags, data.data() + kFlagsOffset, 4);
  put_word(data, kFlagsOffset, flags | QE_VO_BACKGROUND);
  const size_t at = data.size();
  data.resize(at + QE_VO_BACKGROUND_SIZE, 0);
  put_word(data, at, colour);
}

bool vector_box(const void* data, long size, VectorBox* box) {
  vector_object* o = data && size >= long(QE_VO_HEADER_SIZE) ? qe_vector_object_structur_get(data, size) : nullptr;
  if (!o) return false;
  box->x = o->box_x, box->y = o->box_y, box->width = o->box_width, box->height = o->box_height;
  const bool background = (o->flags & QE_VO_BACKGROUND) != 0;
  qe_vector_object_free(o);
  // The header as written (a version-1 box is moved when parsed).
  int32_t w[7];
  std::memcpy(w, data, sizeof w);
  if (w[0] != 1 && w[0] != 2) return true;
  box->x = w[2], box->y = w[3], box->width = w[4], box->height = w[5];
  // The reader forgives a record cut off at the end; a file the editor left that way is cut.
  return background || !(w[6] & QE_VO_BACKGROUND);
  return true;
}

}  // namespace qe::treeed
