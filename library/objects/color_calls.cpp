// Colour and cursor calls: object colours, palette entries and pointer cursors.
#include <algorithm>
#include <span>

#include "library/images/icon.h"
#include "library/objects/colors.h"
#include "library/objects/object_request.h"

namespace qe::objects {
namespace {

constexpr uint32_t kColoursSlot = 3;
constexpr uint32_t kShapeSlot = 4;

// One request for all cursor calls: a given shape goes inline from slot 4.
int cursor_request(int id, const void* shape, int a, int b) {
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  int32_t sent = 0;
  if (shape) {
    if (!put_block(*area, kShapeSlot, std::span(static_cast<const uint8_t*>(shape), size_t{QE_ICON_IMAGE_SIZE})))
      return -1;
    sent = int32_t(slot_address(*area, kShapeSlot));
  }
  return send(QE_CMD_alloc_cursor, 4, id, sent, a, b);
}

}  // namespace
}  // namespace qe::objects

using namespace qe;
using namespace qe::objects;

extern "C" {

QE_API int qe_set_obj_color(int tree, int object, int colour) {
  return send(QE_CMD_set_color, 3, tree, object, colour);
}

QE_API int qe_set_color(int tree, int object, int colour) { return qe_set_obj_color(tree, object, colour); }

QE_API int qe_set_transparency(int tree, int object, int a, int b) {
  const uint32_t colour = (uint32_t((b & 0xff) + 256) << 16) | uint32_t(a & 0xffff);
  return qe_set_color(tree, object, int(colour));
}

QE_API int qe_set_color_nr(int number, int red, int green, int blue) {
  return send(QE_CMD_set_color_nr, 4, number, red & 0xff, green & 0xff, blue & 0xff);
}

QE_API int qe_get_color_nr(int number, int* red, int* green, int* blue) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_color_nr, 4, number, slot_address(*area, 1), slot_address(*area, 2),
                              slot_address(*area, 3));
  store_reply(red, *area, 1);
  store_reply(green, *area, 2);
  store_reply(blue, *area, 3);
  return answer;
}

QE_API int qe_alloc_color(int a, int b, int c) { return send(QE_CMD_alloc_color, 3, a, b, c); }

QE_API int qe_free_color(int colour) { return send(QE_CMD_free_color, 1, colour); }

QE_API int qe_alloc_colors(int mode, int n, int32_t* colours) {
  if (!colours || n < 0) return -1;
  qe_flush();
  auto area = current_area();
  if (!area) return -1;
  const std::span sent(reinterpret_cast<const uint8_t*>(colours), size_t(n) * 4);
  if (!put_block(*area, kColoursSlot, sent)) return -1;
  const int32_t answer = send(QE_CMD_alloc_colors, 3, mode, n, slot_address(*area, kColoursSlot));
  if (answer > 0 && !failed(answer)) copy_reply(*area, kColoursSlot, colours, size_t(std::min(answer, n)) * 4);
  return answer;
}

QE_API int qe_free_colors(int n, int32_t* colours) { return qe_alloc_colors(-1, n, colours); }

QE_API int qe_set_colors(int n, int32_t* colours) { return qe_alloc_colors(1, n, colours); }

QE_API int qe_alloc_cursor(const void* shape, int a, int b) { return cursor_request(-1, shape, a, b); }

QE_API int qe_change_cursor(int id, const void* shape, int a, int b) { return cursor_request(id, shape, a, b); }

QE_API int qe_free_cursor(int id) { return cursor_request(id, nullptr, -1, -1); }

}  // extern "C"
