// The dialog that edits the format text of a TEXT link.
#pragma once
#include <string>
#include <vector>

#include "editors/treeed/dialogs/text_format.h"
#include "library/hmi/hmi.h"

namespace qe::treeed {

inline constexpr int kTextFormatTree = 35;
inline constexpr size_t kFormatLength = 899;

// The open dialog: the copy is current while it runs.
struct TextFormatDialog {
  int tree = -1, object = -1;
  data_node* action = nullptr;
  int copy = -1, before = -1;
  std::vector<UnitVariable> units;
  int value_type = HMI_INVALID_TYPE;  // of the value variable

  // Places and fills the copy; false when it could not be made.
  bool open(int window_tree, int edited_object, data_node* text_action);
  // One event; 1 OK, -1 Cancel, 0 the dialog stays.
  int event(int code, int key);
  void close();
  std::u16string format() const;
  void set_format(const std::u16string& text);
};

// The default format of a variable of `type` when its action has none.
const char* default_format(int32_t type);

// Edits the action's format text; 1 after OK.
int text_format_dialog(int tree, int object, data_node* action);

}  // namespace qe::treeed
