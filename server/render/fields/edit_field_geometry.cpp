#include "server/render/fields/edit_field_geometry.h"

#include <algorithm>

#include "server/core/standin_server.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/object_colors.h"
#include "server/render/text_boxes.h"
#include "server/text/edit/edit_fields.h"

namespace qe {
namespace {

constexpr int32_t kLookFlatInputs = 0x4;

bool edit_like(const obj_rec* o) {
  return o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX || o->typ == QE_SPIN_CONTROL;
}

int32_t frame_inset(const obj_rec* o) {
  frame_style frame{};
  (void)object_frame_style(const_cast<obj_rec*>(o), &frame);
  int32_t inset = frame.width;
  if ((design_looks().look_flags & kLookFlatInputs) && o->typ != QE_ETEXT) inset = 0;
  if (frame.kind == 4) inset = 2;
  if (object_is_transparent(o)) inset = 0;
  inset = std::clamp(inset, 0, 65535);
  // A frame wider than the field would turn the text rectangle inside out.
  return std::min(inset, std::max(0, std::min(o->width, o->height) / 2));
}

}  // namespace

int32_t edit_field_text_rect(const obj_rec* o, const qe_wchar* text, int32_t flags, int32_t offset, int32_t* x,
                             int32_t* y, QeRect* rect) {
  if (!o) return -1;
  const int32_t rings = frame_inset(o);
  // The text layout keeps one more pixel inside a frame.
  const int32_t inset = rings + (rings > 0 ? 1 : 0);
  const QeRect box{o->x + inset, o->y + inset, o->width - 2 * inset, o->height - 2 * inset};
  if (rect) *rect = box;
  int32_t tx = 0, ty = 0;
  text_position(box.x - offset, box.y, box.x + box.w - 1 - offset, box.y + box.h - 1, text,
                &tx, &ty, flags);
  if (x) *x = tx;
  if (y) *y = ty;
  return 0;
}

EditFieldPlace edit_field_place(const obj_rec* o) {
  EditFieldPlace p;
  (void)edit_field_text_rect(o, nullptr, 0, 0, &p.x, &p.top, &p.box);
  return p;
}

bool edit_field_is_decimal(const obj_rec* o) {
  return o && edit_like(o) && etext_is_decimal(etext_template(o), etext_class_mask(o));
}

}  // namespace qe
