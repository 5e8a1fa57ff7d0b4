#include "tools/QeWrite/leave_question.h"

#include "tools/QeWrite/text_file.h"
#include "tools/QeWrite/write_input.h"

namespace qe::write {

LeaveAnswer ask_before_leaving(int event, Mode mode, std::string_view path, bool& modified,
                               const std::function<int(int, std::string_view)>& ask,
                               const std::function<bool()>& save) {
  if (!modified) return {Leave::go_on, event};
  const bool file = mode == Mode::file;
  const int answer = file ? ask(kDialogSaveFile, path) : ask(kDialogSaveModule, {});
  if (answer == kAnswerCancel) return {Leave::drop_event, event};
  if (answer == kAnswerYes) {
    if (!save()) {
      const bool leaving = event == kEventClose || event == kEventEnd;
      return {leaving ? Leave::stay : Leave::go_on, event};
    }
    // A module's text stays modified: its caller reads it only after the end.
    if (file) modified = false;
    return {Leave::go_on, event};
  }
  return {Leave::go_on, event == kEventEnd ? kEventClose : event};
}

}  // namespace qe::write
