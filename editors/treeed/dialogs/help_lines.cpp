#include "editors/treeed/dialogs/help_lines.h"

#include <cstdio>
#include <optional>
#include <string>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_controls.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text_internal.h"

namespace qe::treeed {
namespace {

const char* truth(bool on) { return on ? "TRUE" : "FALSE"; }

void help(int tree, int control, const std::string& text) { set_help_line(tree, control, text.c_str()); }

// A line per position; positions past the table keep the old text.
template <size_t N>
int by_position(int tree, int control, const char* const (&lines)[N]) {
  const int p = qe_get_pos(tree, control);
  if (p >= 0 && static_cast<size_t>(p) < N) help(tree, control, lines[p]);
  return p;
}

// Tree 3 and 9 live in the open dialog's copy of its form.
class DialogResource {
 public:
  DialogResource() {
    if (dialog_controls().resource != -1) in_copy_.emplace(dialog_controls().resource);
  }

 private:
  std::optional<CurrentResource> in_copy_;
};

constexpr int kListDialog = 9, kSpinDialog = 3, kTextStyle = 228;

}  // namespace

UnformattedTexts::UnformattedTexts() : was_on_((qe_set_text_formating(-1) & 1) != 0) {
  if (was_on_) qe_set_text_formating(0);
}

UnformattedTexts::~UnformattedTexts() {
  if (was_on_) qe_set_text_formating(1);
}

void set_help_line(int tree, int control, const char* text) {
  UnformattedTexts plain;
  qe_set_obj_helpA(tree, control, text);
}

void set_help_line(int tree, int control, const char16_t* text) {
  UnformattedTexts plain;
  qe_set_obj_helpW(tree, control, text);
}

int show_placement_help(int tree, int control) {
  const int p = qe_get_pos(tree, control);
  help(tree, control, std::string("qe_set_attr(QE_PLACEMENT_BOTTOM = ") + truth(p != 0) + ")");
  return p;
}

int show_grid_help(int tree, int control) {
  static const char* const kLines[] = {"qe_set_attr(QE_GRID_RAISED = FALSE, QE_GRID_LOWERED = FALSE)",
                                       "qe_set_attr(QE_GRID_RAISED = TRUE)", "qe_set_attr(QE_GRID_LOWERED = TRUE)"};
  return by_position(tree, control, kLines);
}

int show_background_help(int tree, int control) {
  static const char* const kLines[] = {
      "qe_set_obj_desc(QE_TRANSPARENT_BACKGND = FALSE, obj->design = 0)",
      "qe_set_obj_desc(QE_TRANSPARENT_BACKGND = FALSE, obj->design = QE_BOXTEXT_DESIGN)",
      "qe_set_obj_desc(QE_TRANSPARENT_BACKGND = FALSE, obj->design = QE_ETEXT_DESIGN)",
      "qe_set_attr(QE_TRANSPARENT_BACKGND = TRUE)"};
  return by_position(tree, control, kLines);
}

int show_hotkey_help(int tree, int control) {
  static const char* const kLines[] = {
      "qe_set_handling(QE_NO_AUTO_HOTKEY = TRUE), qe_set_register(...,hotkeys,...), *(hotkeys+n) = 0",
      "qe_set_handling(QE_NO_AUTO_HOTKEY = FALSE)",
      "qe_set_handling(QE_NO_AUTO_HOTKEY = TRUE), qe_set_register(...,hotkeys,...), *(hotkeys+n) = hotkey"};
  return by_position(tree, control, kLines);
}

int show_design_choice_help(int tree, int control) {
  const int p = qe_get_pos(tree, control);
  const char* design = p == 1 ? "QE_BOXTEXT_DESIGN" : p == 2 ? "QE_ETEXT_DESIGN" : "-1";
  help(tree, control, std::string("qe_set_obj_desc(obj->design = ") + design + ")");
  return p;
}

int show_key_handling_help(int tree, int control) {
  static const char* const kTails[] = {"QE_CATCH_ALL_KEYS = FALSE, QE_SIGNAL = FALSE, QE_SIGNAL_AFTER_CHANGES = FALSE)",
                                       "QE_CATCH_ALL_KEYS = TRUE)",
                                       "QE_SIGNAL_AFTER_CHANGES = TRUE, QE_CATCH_ALL_KEYS = FALSE)"};
  const int p = qe_get_pos(tree, control);
  std::string line = "qe_set_handling(";
  if (p >= 0 && p < 3) line += kTails[p];
  help(tree, control, line);
  return p;
}

int show_text_style_help(int tree, int control) {
  // "QE_TEXT_RAISE" in the third line is the name the library's users know.
  static const char* const kTails[] = {"FALSE, QE_TEXT_RAISED = FALSE)", "FALSE, QE_TEXT_RAISED = TRUE)",
                                       "TRUE, QE_TEXT_RAISE = FALSE)"};
  const int p = qe_get_pos(kListDialog, kTextStyle);
  std::string line = "qe_set_attr(QE_TEXT_LOWERED = ";
  if (p >= 0 && p < 3) line += kTails[p];
  help(tree, control, line);
  return p;
}

int show_event_mode_help(int tree, int control) {
  const int v = qe_get_pvalue(tree, control, -1);
  char line[100];
  std::snprintf(line, sizeof line, "qe_set_event_mode(%d), qe_set_list(.....,event_mode=%d)", v, v);
  help(tree, control, line);
  return v;
}

int show_design_help(int tree, int first, int second, int32_t design) {
  char word[24];
  if (design == 0) std::snprintf(word, sizeof word, "QE_BOXTEXT_DESIGN");
  else if (design == 4) std::snprintf(word, sizeof word, "QE_GROUPBOX_DESIGN");
  else std::snprintf(word, sizeof word, "0x%lx", static_cast<unsigned long>(static_cast<uint32_t>(design)));
  const std::string line = std::string("qe_set_obj_desc(obj->design=") + word + ")";
  help(tree, first, line);
  help(tree, second, line);
  return 0;
}

void show_spin_help(const char16_t* text, int length, int position) {
  constexpr size_t kUnits = 100;  // with the terminator
  const std::string head = "qe_set_spin_control(...,length=" + std::to_string(length) +
                           ",pos=" + std::to_string(position) + ",str=";
  std::u16string line(head.begin(), head.end());
  if (text) line += text;
  line += u")";
  if (line.size() > kUnits - 1) line.resize(kUnits - 1);
  DialogResource in_dialog;
  for (int field : {378, 412, 514, 515, 517}) set_help_line(kSpinDialog, field, line.c_str());
}

void show_slider_help(int object_type) {
  DialogResource in_dialog;
  const int t = kListDialog;
  help(t, 48, std::string("qe_set_attr(QE_NO_FRAME = ") + truth(qe_get_switch(t, 48) == 1) + ")");
  help(t, 91, std::string("qe_set_attr(QE_NO_AUTO_SLIDER = ") + truth(qe_get_switch(t, 91) != 1) + ")");
  if (object_type == 6) {
    const char* h = truth(qe_get_switch(t, 92) == 1);
    const char* v = truth(qe_get_switch(t, 97) == 1);
    help(t, 92, std::string("qe_set_attr(QE_NO_AUTO_SLIDER = ") + h +
                    "), qe_set_elements(QE_HSLIDE|QE_LEFT_ARROW|QE_RIGHT_ARROW = " + h + ")");
    help(t, 97, std::string("qe_set_attr(QE_NO_AUTO_SLIDER = ") + v +
                    "), qe_set_elements(QE_VSLIDE|QE_UP_ARROW|QE_DOWN_ARROW = " + v + ")");
  } else {
    help(t, 92, "qe_set_attr(QE_HORIZONTAL_SLIDER = TRUE)");
    help(t, 97, "qe_set_attr(QE_HORIZONTAL_SLIDER = FALSE)");
  }
}

}  // namespace qe::treeed
