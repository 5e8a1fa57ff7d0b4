#include "editors/resed/resed_state.h"

#include "library/Sarvint9.h"

namespace qe::resed {

Designer& designer() {
  static Designer d;
  return d;
}

CurrentRsc::CurrentRsc(int rsc) : before_(qe_rs_name()) {
  if (rsc >= 0) qe__rs_change(rsc);
}

CurrentRsc::~CurrentRsc() {
  if (before_ >= 0) qe__rs_change(before_);
}

std::string settings_file_path() {
  char dir[QE_USER_PATH_BUFFER + 16] = {};
  if (qe_get_sarvint9_user_pathA(dir) < 0) return "";
  return std::string(dir) + "/QeResEd.cfg";
}

}  // namespace qe::resed
