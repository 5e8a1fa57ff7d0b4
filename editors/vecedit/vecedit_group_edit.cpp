#include "editors/vecedit/vecedit_group_edit.h"

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_ops.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {

namespace {

std::u16string number(long v) {
  const std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

}  // namespace

std::u16string group_work_file() {
  qe_wchar user[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathW(user) < 0 || !user[0]) return {};
  return std::u16string(user) + u"/temp" + number(qe_getpid()) + u".qvo";
}

std::u16string group_edit_command(const std::u16string& file, long x, long y, long width, long height) {
  // Quoted, so that a user directory with a blank stays one argument; the
  // second editor drops the quotes.
  return u"QeVecEdit -temp=\"" + file + u"\" -x=" + number(x + 32) + u" -y=" + number(y - 32) + u" -w=" +
         number(width) + u" -h=" + number(height);
}

int edit_group_in_new_editor(vecedit_state& s) {
  if (s.current < 0 || s.current >= s.count || kind_of(s.elements[s.current]) != kGroupStart) return 0;
  Object window{};
  qe_get_obj_desc(0, -1, &window);
  const std::u16string file = group_work_file();
  if (file.empty() || vecedit_export_group(s, file.c_str()) == -1) return 0;
  const std::u16string command = group_edit_command(file, window.x, window.y, window.width, window.height);
  if (qe_systemW(command.c_str(), 0) == -1) return 0;
  // The work file stays in the user directory.
  return vecedit_merge(s, file.c_str(), s.current, nullptr) == 1 ? 1 : 0;
}

}  // namespace qe::vecedit
