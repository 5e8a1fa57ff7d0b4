// Stand-in until the edit-field geometry is worked out with the scroll bars.
#include "server/render/standin_edit_fields.h"

#include <algorithm>
#include <string>

#include "library/objects/objects.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/object_text_boxes.h"
#include "server/render/object_text_colors.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/text_output.h"

namespace qe {

EditFieldText edit_field_text_place(const obj_rec* obj) {
  EditFieldText p;
  if (!obj) return p;
  frame_style frame{};
  (void)object_frame_style(const_cast<obj_rec*>(obj), &frame);
  int32_t rings = frame.kind == 4 ? 2 : frame.width & 0xFFFF;
  if (object_is_transparent(obj)) rings = 0;
  rings = std::clamp(rings, 0, std::min(obj->width, obj->height) / 2);
  // The text box keeps one more pixel inside a frame.
  const int32_t inset = rings + (rings > 0 ? 1 : 0);
  p.box = {obj->x + inset, obj->y + inset, obj->width - 2 * inset, obj->height - 2 * inset};
  p.x = p.box.x + design_text_margin + 1;
  p.top = p.box.y + (p.box.h + font_state().line_height) / 2 - 1;
  return p;
}

}  // namespace qe
