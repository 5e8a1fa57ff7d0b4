// The text of a C skeleton: the objects of the window are read in one pass,
// then the text is written in the order of its lines (skeleton_lines.cpp),
// then the object functions (skeleton_templates.h).
#include "editors/resed/skeleton/skeleton_text.h"

#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton_lines.h"
#include "editors/resed/skeleton/skeleton_templates.h"
#include "library/Sarvint9.h"

namespace qe::resed::skeleton {
namespace {

constexpr int kDialogWindowBox = 3, kIncludesBox = 15;
constexpr int kStructureDialog = 2;
constexpr int kWindowRecordType = 13;
constexpr int kMaxObjects = 100000;  // a looping object chain ends here

std::vector<std::string> take_names(char** list, int n) {
  std::vector<std::string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, n);
  return out;
}

std::string object_name(const std::vector<std::string>& names, int number) {
  switch (number) {
    case -20: return "QE_WORKAREA";
    case -6: return "QE_NO";
    case -5: return "QE_YES";
    case -4: return "QE_CONTINUE";
    case -3: return "QE_OK";
    case -2: return "QE_CANCEL";
    default: break;
  }
  if (number >= 0 && size_t(number) < names.size()) return names[size_t(number)];
  return "";
}

int tree_named(std::string_view window_name) {
  char** list = nullptr;
  const int n = qe_get_tree_defs(nullptr, nullptr, &list);
  const std::vector<std::string> trees = take_names(list, n);
  for (size_t t = 0; t < trees.size(); ++t)
    if (trees[t] == window_name) return int(t);
  return -1;
}

bool sends_events(const Object& o) { return (o.handle & 0x8) != 0; }
bool has_handling(const Object& o) { return (o.handle & 0x9) != 0; }

// Step 3: what one object adds to the handler list, the set_ list and the counters.
void first_pass_object(long tree, const WindowObject& w, WindowReading& r) {
  const Object& o = w.desc;
  const bool input = o.typ == kInputType || o.typ == kComboType;
  if (!input && (o.handle & (1u << 26))) ++r.keys;
  if (o.handle & (1u << 27)) ++r.focus;
  if (o.typ == kListType && (o.handle & (1u << 13))) ++r.captions;
  if (input && sends_events(o) && (o.handle & (1u << 26))) {
    if (o.typ == kInputType) ++r.catching.inputs_catching_keys;
    else ++r.catching.combos_catching_keys;
  }
  int kind = kNoHandler;
  bool fills = false;
  if (o.typ == kListType || o.typ == kIconListType) {
    fills = true;
    kind = list_kind(tree, o);
  } else if (o.typ == kGraphicType && !gbox_has_fixed_list(tree, o)) {
    fills = true;
    kind = kGraphicHandler;
  } else if (input && sends_events(o)) {
    kind = o.typ == kInputType ? kInputHandler : kComboHandler;
  }
  // The work area has no number of its own to fill it by.
  if (fills && w.name != "QE_WORKAREA") r.fillers.push_back(w);
  // A list that cannot be selected has no handler to call.
  if (kind != kNoHandler && has_handling(o)) r.handlers.push_back({kind, w.name, o});
}

bool read_window(long tree, WindowReading& r) {
  if (qe_get_obj_desc(int(tree), -1, &r.window) < 0) return false;
  char** list = nullptr;
  const int n = qe_get_obj_defs(nullptr, nullptr, &list);
  const std::vector<std::string> names = take_names(list, n);
  Object o{};
  int count = 0;
  for (int at = -1; count < kMaxObjects && qe_get_next_obj(int(tree), at, &o) == 1 && o.name != at; at = o.name) {
    ++count;
    if (o.typ == kWindowRecordType) continue;
    WindowObject w{o, object_name(names, o.name)};
    r.objects.push_back(w);
    first_pass_object(tree, w, r);
  }
  return true;
}

// Step 1: in subroutine mode dialog 15 decides whether the includes go in front.
bool wants_includes(const SkeletonChoices& c, const std::string& rsc_path) {
  if (c.main_program) return true;
  return qe_dialogA(designer().form_rsc, kIncludesBox, "Sarvint9", rsc_path.c_str()) == -5;
}

// The set_ functions first: a graphic box whose view dialog is cancelled gets
// no function, and then no prototype and no call either.
std::string set_functions(WindowReading& r, const SkeletonChoices& c) {
  TextStyle style;
  style.comments = c.comments;
  style.unicode = c.unicode;
  ToolQuestion tool;
  std::string text;
  std::vector<WindowObject> written;
  for (const WindowObject& w : r.fillers) {
    bool ok = true;
    if (w.desc.typ == kListType) set_list_template(text, w.name, style);
    else if (w.desc.typ == kIconListType) set_icon_list_template(text, w.name, style);
    else
      ok = set_graphic_template(text, w.name, style, (w.desc.handle & 0x9) == 0x9, tool, r.window_name,
                                r.window.width, r.window.height);
    if (ok) written.push_back(w);
  }
  r.fillers.swap(written);
  return text;
}

void handle_functions(std::string& text, const WindowReading& r, const SkeletonChoices& c) {
  TextStyle style;
  style.comments = c.comments;
  style.unicode = c.unicode;
  for (const Handler& h : r.handlers) {
    if (h.kind == kGraphicHandler) handle_graphic_template(text, style, h.name);
    else if (h.kind == kInputHandler || h.kind == kComboHandler)
      handle_input_template(text, style, h.desc.typ, r.catching, h.name);
    else handle_list_template(text, h.kind, style, h.name);
  }
}

}  // namespace

int skeleton_text(long rsc, std::string_view window_name, const std::string& rsc_path, const SkeletonChoices& c,
                  SkeletonText* out) {
  if (!out || rsc < 0) return -1;
  WindowReading r;
  r.window_name = std::string(window_name);
  {
    CurrentRsc edited(static_cast<int>(rsc));
    r.tree = tree_named(window_name);
    if (r.tree < 0 || !read_window(r.tree, r)) return -1;
  }
  if (r.window.structur == kStructureDialog) {
    qe_dialogA(designer().form_rsc, kDialogWindowBox, r.window_name.c_str());
    return -1;
  }
  out->includes = wants_includes(c, rsc_path);
  const std::string setters = set_functions(r, c);
  out->text.clear();
  write_main_text(out->text, r, c, rsc_path, out->includes);
  out->text += setters;
  handle_functions(out->text, r, c);
  return 0;
}

}  // namespace qe::resed::skeleton
