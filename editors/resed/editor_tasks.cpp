// Stand-in until the editor protocol is built: no editor is started.
#include "editors/resed/editor_tasks.h"

namespace qe::resed {

int editor_start(int, int, const std::string&) { return 0; }
int resed_close_editor(int) { return 0; }
int editor_is_open(const std::u16string&) { return 0; }
void editor_broadcast(int, int, int) {}
int resed_task_event_proc(Qe_event*, intptr_t, void*, int32_t) { return -57; }

}  // namespace qe::resed
