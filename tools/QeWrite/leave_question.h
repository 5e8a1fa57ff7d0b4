// The question before a text is left (closing, ending, opening or starting a
// new text), and the object groups that follow the text's state.
#ifndef QE_TOOLS_QEWRITE_LEAVE_QUESTION_H
#define QE_TOOLS_QEWRITE_LEAVE_QUESTION_H

#include <functional>
#include <string_view>

#include "tools/QeWrite/write_options.h"

namespace qe::write {

inline constexpr int kDialogSaveFile = 3;
inline constexpr int kDialogSaveModule = 11;

enum class Leave { go_on, drop_event, stay };

struct LeaveAnswer {
  Leave leave = Leave::go_on;
  int event = 0;  // the event that goes on: an END the user declined to save becomes CLOSE
};

// Asks dialog 3 (file, with the path) or 11 (module) when the text is
// modified. Yes saves: a failed save keeps the editor for CLOSE and END.
// Cancel drops the event. `modified` is cleared after a file mode save.
[[nodiscard]] LeaveAnswer ask_before_leaving(int event, Mode mode, std::string_view path, bool& modified,
                                             const std::function<int(int dialog, std::string_view argument)>& ask,
                                             const std::function<bool()>& save);

// A group of objects switched on and off together; requests go out only on a change.
class ObjectGroup {
 public:
  // True when `on` differs from the last state sent (none at start).
  bool change(bool on) {
    const int now = on ? 1 : 0;
    if (now == last_) return false;
    last_ = now;
    return true;
  }

 private:
  int last_ = -1;
};

}  // namespace qe::write

#endif
