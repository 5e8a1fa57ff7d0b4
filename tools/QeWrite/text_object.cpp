// Change requests to the server's text object.
#include "library/objects/choices.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "tools/QeWrite/editor.h"

namespace qe::write {

void object_change(const Editor& e, int op, int a, int b, const qe_wchar* text) {
  if (e.target.tree < 0) return;
  static const qe_wchar kEmpty[1] = {0};
  qe_change_ltextW(e.target.tree, e.target.object, op, a, b, text ? text : kEmpty);
}

void object_change_8bit(const Editor& e, int op, int a, int b, const char* text) {
  if (e.target.tree < 0) return;
  qe_change_ltextA(e.target.tree, e.target.object, op, a, b, text ? text : "");
}

void object_key(const Editor& e, int32_t key) {
  if (e.target.tree < 0) return;
  qe_unget_key(e.target.tree, e.target.object, key);
}

void object_insert(const Editor& e, int32_t line, int32_t column, TextView text) {
  // The object drops one final line end of an inserted text.
  Text t(text);
  if (!t.empty() && (t.back() == u'\n' || t.back() == u'\r')) t += u"\n";
  object_change(e, 5, line, column, t.c_str());
}

void object_set_cursor(const Editor& e, int32_t line, int32_t column) {
  object_change(e, 0, line, column, nullptr);
  if (line != -1) margin_follows(e);
}

void margin_follows(const Editor& e) {
  if (e.target.tree < 0 || e.target.margin < 0) return;
  Object text{};
  Object margin{};
  if (qe_get_obj_desc(e.target.tree, e.target.object, &text) < 0) return;
  if (qe_get_obj_desc(e.target.tree, e.target.margin, &margin) < 0 || margin.v_pos == text.v_pos) return;
  margin.v_pos = text.v_pos;
  qe_set_obj_desc(e.target.tree, e.target.margin, &margin);
}

void object_set_insert_mode(const Editor& e, bool on) { object_change_8bit(e, 14, -1, -1, on ? "1" : "0"); }

void object_line_distance(const Editor& e) {
  if (e.target.tree < 0) return;
  const bool complex = e.complex_script && e.target.margin < 0;
  qe_set_line_distance(e.target.tree, e.target.object, 0, complex ? kComplexLineDistance : kLineDistance);
}

}  // namespace qe::write
