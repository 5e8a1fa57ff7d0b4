// Handing keys on: what a click sends, and where it goes (the focused window
// of another task, or the attached input object and the focus after it).
#include <cstring>

#include "tools/QeKeyboard/keyboard_app.h"
#include "tools/QeKeyboard/keyboard_placement.h"

namespace qe {
namespace {

constexpr int kFocusFlag = 0x400;

bool is_input_type(int t) { return t == 3 || t == 34 || t == 36; }

}  // namespace

// The key area's page, held in its position byte: 0 the keys, 1 the hint.
void show_page(int page) {
  Object o{};
  if (qe_get_obj_desc(0, 1, &o) != 1 || o.position == page) return;
  o.position = static_cast<int8_t>(page);
  qe_set_obj_desc(0, 1, &o);
  qe_set_attr(0, 96, 0x100, page == 0);
}

namespace {

Object target_desc(int tree, int object) {
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

// Free-standing: the key goes to the topmost window that takes keys.
void deliver_to_focus(int object, uint32_t code) {
  KeyboardApp& a = app();
  if (a.raise_task > 0) {
    qe_raise_task(a.raise_task);
    a.raise_task = 0;
  }
  qe_window_stack_rec stack[100];
  const int n = qe_get_window_stack(stack, 100, 0);
  const qe_window_stack_rec* top = nullptr;
  // Records run from the bottom window up; word 4 is the state, 8 the task.
  for (int i = n - 1; i >= 0 && !top; --i)
    if (stack[i].word[4] & 0x2000) top = &stack[i];
  if (!top || top->word[8] == qe_get_task_table_id()) {
    Object w{};
    qe_get_obj_desc(0, -1, &w);
    qe_change_obj_size(0, 96, 16, 16 - w.height, w.width - 32, w.height - 32, 0x20);
    show_page(1);
    return;
  }
  if (a.passing_nav) return;
  show_page(0);
  qe_unget_key(-1, object, code);
}

}  // namespace

void deliver_key(int tree, int& object, uint32_t code) {
  KeyboardApp& a = app();
  const int saved = qe_rs_name();
  int rsc = a.opt.rsc;
  if (a.own_field >= 0) {
    tree = 0;
    object = a.own_field;
    rsc = a.own_rsc;
    qe_set_keyboard_focus(0, a.own_field);
  }
  if (a.opt.edit || a.opt.test) return;
  qe_write_protoA("_qe_unget_key(rsc=%d,tree=%d,id=%d,key=0x%x)", rsc, tree, object, code);
  if (rsc != -1) qe__rs_change(rsc);
  const int entry_object = object;
  bool dropped = false;
  if (tree == -1) {
    deliver_to_focus(object, code);
    dropped = true;
  } else if (code == 13) {
    const Object t = target_desc(tree, object);
    if (is_input_type(t.typ) && (t.handle & 0x102) == 0x102 && t.event_mode == 0) qe_unget_key(tree, object, 13);
    if (t.typ != 6) {
      qe__rs_change(saved);
      qe_deinit_appl();
      std::exit(0);
    }
  } else if ((code == 9 || code == 0x1d || code == 0x80000b || code == 0x800016) && object != 0x7fff) {
    // The key moves the focus itself; it is not passed a second time.
    if (!a.passing_nav) qe_unget_key(tree, object, code);
    dropped = true;
    const Object t = target_desc(tree, object);
    if (!(t.handle & kFocusFlag) && rsc != a.own_rsc) {
      const int next = change_focus_object(rsc, tree, 1);
      if (next == -1) {
        qe_deinit_appl();
        std::exit(0);
      }
      object = next;
    } else if (!is_input_type(t.typ) && t.typ != 6 && !a.opt.pass_once) {
      qe_deinit_appl();
      std::exit(0);
    }
  }
  if (!a.passing_nav && !dropped) qe_unget_key(tree, entry_object, code);
  qe__rs_change(saved);
  qe_write_protoA("done");
}

int change_focus_object(int rsc, int tree, int mode) {
  KeyboardApp& a = app();
  qe_write_protoA("ChangeFocusObject(rsc=%d,tree=%d,mode=%d)", rsc, tree, mode);
  const int saved = qe_rs_name();
  qe__rs_change(rsc);
  int result = -1;
  Object o{};
  int last = 0;
  for (int guard = 0; qe_get_next_obj(tree, last, &o) == 1 && o.name != last && guard < 4000; ++guard) {
    last = o.name;
    if (!(o.handle & kFocusFlag)) continue;
    if (o.typ == 6 && mode == 0) {
      result = o.name;
      break;
    }
    if (!is_input_type(o.typ) && o.typ != 6) break;
    Rect area;
    if (qe_get_work_area_absolut(tree, -1, &area.x, &area.y, &area.w, &area.h) < 0) break;
    Object kb{};
    qe_get_obj_desc(0, -1, &kb);
    int px = 0, py = 0;
    window_centre(area, px, py);
    monitor_size_at(px, py, a.screen_w, a.screen_h);
    const Rect field{area.x + o.x, area.y + o.y, o.width, o.height};
    const FollowPlace p = follow_focus({kb.x, kb.y, kb.width, kb.height}, field, a.frame, a.screen_w, mode);
    if (p.move) qe_change_obj_size(0, -1, p.left, p.top, kb.width, kb.height, 0x20);
    a.target_type = o.typ;
    result = o.name;
    break;
  }
  qe__rs_change(saved);
  qe_write_protoA("done");
  return result;
}

void click(int object, const Qe_event& e) {
  KeyboardApp& a = app();
  if (is_modifier_switch(object)) {
    update_key_captions();
    return;
  }
  KeyModifiers m;
  m.shift = qe_get_switch(0, 55) > 0 || qe_get_switch(0, 58) > 0;
  m.ctrl = qe_get_switch(0, 59) > 0 || qe_get_switch(0, 90) > 0;
  m.alt = qe_get_switch(0, 60) > 0;
  m.altgr = qe_get_switch(0, 88) > 0;
  std::vector<uint32_t> codes;
  if (is_character_key(object)) {
    if (a.opt.edit) {
      if (e.button == 0x8000fc) edit_key_menu(object, e);
      else edit_key(object);
      return;
    }
    qe_wchar text[64] = {};
    qe_get_textW(0, object, text, -1);
    codes = a.sender.character(text, m, object == 2 && a.layout.type_object == kType106);
  } else if (object == 64) {
    codes = {a.sender.next_kana()};
    qe_set_text_from(0, 64, -1, -2, kana_caption_text(a.sender.kana_mode()));
    update_key_captions();
  } else {
    qe_wchar text[64] = {};
    if (object == 115) qe_get_textW(0, 115, text, -1);
    codes = a.sender.special(object, m, text);
  }
  int target = a.opt.obj;
  for (uint32_t code : codes) {
    if (a.own_field >= 0 && code == 13) {
      a.return_pressed = true;
      continue;
    }
    if (!a.opt.attached && a.opt.raise > 0) qe_raise_task(static_cast<int>(a.opt.raise));
    deliver_key(a.opt.attached ? a.opt.tree : -1, target, code);
    if (!a.opt.attached && a.opt.raise > 0) qe_raise_task(qe_getpid());
  }
  if (a.opt.attached) a.opt.obj = target;
  if (a.opt.edit) return;
  const bool shifted = qe_get_switch(0, 55) > 0 || qe_get_switch(0, 58) > 0;
  for (int o : {58, 59, 90, 60, 88}) qe_set_switch(0, o, 0);
  if (!keeps_left_shift(object)) qe_set_switch(0, 55, 0);
  if (shifted && !(qe_get_switch(0, 55) > 0)) update_key_captions();
}

}  // namespace qe
