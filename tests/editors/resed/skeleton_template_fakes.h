// Until the object functions land in the designer's library: the least of
// them that writes functions a C compiler takes, so the skeleton text links
// and its programs build. Included by one test source only; removed when the
// real templates are in qe_resed.
#pragma once
#include <string>
#include <string_view>

#include "editors/resed/skeleton/skeleton_templates.h"
#include "library/Sarvint9.h"

namespace qe::resed::skeleton {

int list_kind(long tree, const Object& o) {
  if ((o.handle & 0x9) != 0x9) return kNoHandler;
  const bool drag = (o.handle & 0x80000) != 0;
  switch (o.event_mode) {
    case 1: return drag ? kDragDropHandler : kListHandler;
    case 2: return drag ? kMultiDragDropHandler : kMultiListHandler;
    case 3: {
      int32_t first = 0;
      int32_t* tabs = nullptr;
      const int n = qe_get_tabs(int(tree), o.name, &first, &tabs);
      if (tabs) qe_free(tabs);
      return n <= 1 ? kEditorHandler : (drag ? kDragDropHandler : kListHandler);
    }
    default: return kNoHandler;
  }
}

bool gbox_has_fixed_list(long tree, const Object& o) {
  return (o.attr & (1u << 30)) != 0 || qe_get_length(int(tree), o.name) > 0;
}

std::string colour_constant(int) { return ""; }
const int kGridPalette[32] = {};

namespace {
void set_function(std::string& text, std::string_view name) {
  text += "long set_" + std::string(name) + "(long tree,long name)\n{\n\treturn tree+name;\n}\n\n";
}
void handle_function(std::string& text, std::string_view name) {
  text += "void handle_" + std::string(name) + "(long tree,long name)\n{\n\t(void)tree;\n\t(void)name;\n}\n\n";
}
}  // namespace

void set_list_template(std::string& text, std::string_view name, const TextStyle&) { set_function(text, name); }
void set_icon_list_template(std::string& text, std::string_view name, const TextStyle&) { set_function(text, name); }
// The view dialog of a box named NO_VIEW is cancelled.
bool set_graphic_template(std::string& text, std::string_view name, const TextStyle&, bool, ToolQuestion&,
                          std::string_view, int, int) {
  if (name == "NO_VIEW") return false;
  set_function(text, name);
  return true;
}
void handle_list_template(std::string& text, int, const TextStyle&, std::string_view name) {
  handle_function(text, name);
}
void handle_graphic_template(std::string& text, const TextStyle&, std::string_view name) {
  handle_function(text, name);
}
void handle_input_template(std::string& text, const TextStyle&, int, const WindowCounts&, std::string_view name) {
  handle_function(text, name);
}

}  // namespace qe::resed::skeleton
