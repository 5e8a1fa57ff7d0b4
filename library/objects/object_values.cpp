// Object values: the plain get and set requests, and the calls that rewrite
// fields of an object's description on the client side.
#include <cstring>

#include "library/objects/object_desc.h"
#include "library/objects/object_request.h"
#include "library/text/text.h"
#include "library/transport/bulk.h"

using namespace qe::objects;

namespace {

using Desc = qe::Object;

uint32_t slider_flags(const Desc& d) {
  return uint32_t(uint16_t(d.h_pos)) | uint32_t(uint16_t(d.h_step)) << 16;
}

// ((L & 7) + 8) at `shift`: the level with its present bit.
uint32_t level(int32_t l, int shift) { return uint32_t((l & 7) + 8) << shift; }

}  // namespace

extern "C" {

QE_API int qe_get_state(int tree, int object) { return send(QE_CMD_get_state, 2, tree, object); }
QE_API int qe_set_state(int tree, int object, int state, int on) {
  return send(QE_CMD_set_state, 4, tree, object, state, on ? 1 : 0);
}
QE_API int qe_get_pos(int tree, int object) { return send(QE_CMD_get_pos, 2, tree, object); }
QE_API int qe_set_pos(int tree, int object, int value) {
  if (value == -1) return -1;
  return send(QE_CMD_set_pos, 3, tree, object, value);
}
QE_API int qe_set_tab_pos(int tree, int object, int value, int index) {
  if (value == -1 || index == -1) return -1;
  return send(QE_CMD_set_pos, 3, tree, object, int32_t(uint32_t(value) + (uint32_t(index) << 16)));
}
QE_API int qe_get_switch(int tree, int object) { return send(QE_CMD_get_switch, 2, tree, object); }
QE_API int qe_set_switch(int tree, int object, int on) {
  return send(QE_CMD_set_switch, 3, tree, object, on ? 1 : 0);
}
QE_API int qe_get_handling(int tree, int object) { return send(QE_CMD_get_handling, 2, tree, object); }
QE_API int qe_set_handling(int tree, int object, int flags, int on) {
  return send(QE_CMD_set_handling, 4, tree, object, flags, on);
}
QE_API int qe_set_default_obj(int tree, int object) {
  return qe_set_handling(tree, object, QE_SELECTABLE + QE_DEFAULT, 1);
}
QE_API int qe_set_keyboard_focus(int tree, int object) { return qe_set_handling(tree, object, QE_KEYBOARD_FOCUS, 1); }
QE_API int qe_get_attr(int tree, int object) { return send(QE_CMD_get_attr, 2, tree, object); }
QE_API int qe_set_attr(int tree, int object, int flags, int on) {
  return send(QE_CMD_set_attr, 4, tree, object, flags, on);
}
QE_API int qe_get_length(int tree, int object) { return send(QE_CMD_get_length, 2, tree, object); }
QE_API int qe_get_active_switch(int tree, int group) { return send(QE_CMD_get_active_switch, 2, tree, group); }

QE_API int qe_get_slider(int tree, int object, int* length, int* position) {
  auto area = current_area();
  if (!area) return -1;
  const int32_t answer = send(QE_CMD_get_slider, 4, tree, object, slot_address(*area, 2), slot_address(*area, 3));
  copy_reply(*area, 2, length, 4);
  copy_reply(*area, 3, position, 4);
  return answer;
}
QE_API int qe_set_slider(int tree, int object, int length, int position) {
  return send(QE_CMD_set_slider, 4, tree, object, length, position);
}
QE_API int qe_set_elements(int tree, int object, int flags, int on) {
  return send(QE_CMD_set_elements, 4, tree, object, flags, on);
}
QE_API int qe_get_pvalue(int tree, int object, int index) { return send(QE_CMD_get_pvalue, 3, tree, object, index); }
QE_API int qe_set_pvalue(int tree, int object, int index, int value) {
  return send(QE_CMD_set_pvalue, 4, tree, object, index, value);
}
QE_API int qe_get_color(int tree, int object) { return send(QE_CMD_get_color, 2, tree, object); }

QE_API int qe_set_obj_cursor_style(int tree, int object, int style) {
  Desc d;
  if (qe_get_obj_desc(tree, object, &d) == -1) return -1;
  d.mouse_form = uint8_t(style);
  return qe_set_obj_desc(tree, object, &d);
}

QE_API int qe_set_register_work_area(int tree, int object, int h_len, int v_len, int h_pos, int v_pos) {
  Desc d;
  if (qe_get_obj_desc(tree, object, &d) == -1) return -1;
  if (h_len >= 0) {
    if (h_len > 0) d.attr |= QE_REGISTER_HORIZONTAL_SLIDER;
    else d.attr &= ~uint32_t(QE_REGISTER_HORIZONTAL_SLIDER);
    d.h_length = int16_t(h_len);
  }
  if (h_pos != -1) d.h_pos = int16_t(h_pos);
  if (v_len >= 0) {
    if (v_len > 0) d.attr |= QE_REGISTER_VERTICAL_SLIDER;
    else d.attr &= ~uint32_t(QE_REGISTER_VERTICAL_SLIDER);
    d.v_length = v_len;
  }
  if (v_pos != -1) d.v_pos = v_pos;
  return qe_set_obj_desc(tree, object, &d);
}

QE_API int qe_get_slider_ext(int tree, int object, slider_ext_rec* rec) {
  if (!rec) return -1;
  std::memset(rec, 0, sizeof *rec);
  Desc d;
  if (qe_get_obj_desc(tree, object, &d) == -1) return -1;
  int32_t* f = rec->field;
  f[0] = d.v_length;
  f[1] = d.v_pos;
  f[2] = int8_t(d.design);
  f[6] = int8_t(d.color);
  f[15] = d.group;
  for (int k : {5, 9, 10, 12, 13, 14, 17, 18}) f[k] = -1;
  const uint32_t flags = slider_flags(d);
  if (!(flags & QE_SLIDER_EXT_DATA_VALID)) return 0;
  f[3] = ((flags & 0x4) ? 4 : 0) + ((flags & 0x2) ? 2 : 0);
  f[4] = int32_t(flags & 0x1f0);
  if (flags & QE_SLIDER_CURSOR_3D) f[5] = int32_t((flags >> 16) & 7);
  if (flags & 0x80) f[7] = d.structur;
  if (d.attr & 0xc00000) {
    f[8] = int32_t((flags & 0x600) + (d.attr & 0xc00000));
    if (flags & QE_SLIDER_FRAME_3D) f[9] = int32_t((flags >> 24) & 7);
  }
  f[11] = int32_t(flags & 0xf000);
  if (flags & QE_SLIDER_SLOT_3D) f[12] = int32_t((flags >> 20) & 7);
  f[18] = int8_t(d.font_type);
  f[13] = int8_t(d.active_color);
  f[14] = int8_t(d.font_height);
  f[16] = int32_t(flags & 0x800);
  f[10] = int8_t(d.font_fcolor);
  if (d.design == 1 && d.position >= 4) f[19] = d.position;
  return 0;
}

QE_API int qe_set_slider_ext(int tree, int object, const slider_ext_rec* rec) {
  if (!rec || (rec->field[2] != 1 && rec->field[2] != 6)) return -1;
  const int32_t* f = rec->field;
  Desc d;
  if (qe_get_obj_desc(tree, object, &d) == -1) return -1;
  d.attr &= 0xff2fffffu;
  d.structur = 0;
  if (f[0] > 0) {
    d.v_length = f[0];
    d.v_pos = f[1];
  }
  d.design = uint8_t(f[2]);
  d.position = 0;
  uint32_t flags = 0;
  if (f[2] == 6) {
    flags = uint32_t(f[3] & 4) | ((f[3] & 2) ? 2u : 0u) | uint32_t(f[4]);
    if (flags & 0x80) {
      d.attr |= 0x100000;
      d.structur = int16_t(f[7]);
    }
    if (f[5] != -1) flags += level(f[5], 16);
    if (f[8] != 0) {
      if (f[8] & QE_LOWERED) d.attr |= QE_LOWERED;
      else if (f[8] & QE_RAISED) d.attr |= QE_RAISED;
      flags |= uint32_t(f[8] & 0x600);
    }
    if (f[9] != -1) flags += level(f[9], 24);
    flags |= uint32_t(f[16]) | uint32_t(f[11]);
    if (f[12] != -1) flags += level(f[12], 20);
    d.group = int8_t(f[15]);
    d.font_type = uint8_t(f[18]);
  } else if (f[19] >= 4) {
    d.position = int8_t(f[19]);
  }
  flags |= QE_SLIDER_EXT_DATA_VALID;
  d.color = uint8_t(f[6]);
  d.font_fcolor = uint8_t(f[10]);
  d.active_color = uint8_t(f[13]);
  d.font_height = uint8_t(f[14]);
  d.h_pos = int16_t(flags & 0xffff);
  d.h_step = int16_t(flags >> 16);
  return qe_set_obj_desc(tree, object, &d);
}

QE_API int qe_set_text_unformatedW(int tree, int object, const qe_wchar* text, int line) {
  if (!qe::is_pointer(reinterpret_cast<intptr_t>(text))) return -1;
  return _qe_set_fkt(QE_CMD_set_text, 0x34000004, intptr_t(tree), intptr_t(object), qe::text_to_slot(4, text),
                     intptr_t(line));
}

QE_API int qe_set_text_unformatedA(int tree, int object, const char* text, int line) {
  if (!qe::is_pointer(reinterpret_cast<intptr_t>(text))) return -1;
  return _qe_set_fkt(QE_CMD_set_text, 0x34000004, intptr_t(tree), intptr_t(object), qe::text_to_slot(4, text),
                     intptr_t(line));
}

}  // extern "C"
