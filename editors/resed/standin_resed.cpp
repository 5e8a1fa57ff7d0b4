// Stand-ins: the least the main loop needs until the C skeletons are built.
#include "editors/resed/standin_resed.h"

#include <cstring>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "server/core/standin_recording.h"

namespace qe::resed {
namespace {

int note(const std::string& call, int result = 0) {
  if (qe::standin_recording()) standin_calls().push_back(call);
  return result;
}

}  // namespace

std::vector<std::string>& standin_calls() {
  static std::vector<std::string> calls;
  return calls;
}

int skeleton_generate() { return note("skeleton_generate"); }
int task_icon_choose(std::string*, std::string*, int*, int*) { return note("task_icon_choose", -1); }

}  // namespace qe::resed
