// Commands 153 (change_language) and 67 (set_language): the language of the
// current resource, of the server, of tasks and of resources. A task's
// language lives in bytes 350 (high) and 351 (low) of its task entry.
#include "library/resources/languages.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/objects/language_tables.h"
#include "server/objects/resources.h"
#include "server/objects/values/retext.h"
#include "server/text/font_cache.h"

namespace qe {
namespace {

constexpr int32_t kChangeLanguageEvent = -79;  // QE_CHANGE_LANGUAGE
constexpr int32_t kErrResourceId = 0x101d6303;
constexpr int32_t kPidBits = 0xFFFFFF;

uint8_t* language_bytes(task_entry* e) { return reinterpret_cast<uint8_t*>(e) + 350; }

// The task's bytes read as signed: a byte of 128 or more never equals.
bool differs(task_entry* e, int32_t language) {
  const uint8_t* b = language_bytes(e);
  return int8_t(b[0]) != ((language >> 8) & 0xFF) || int8_t(b[1]) != (language & 0xFF);
}

void write_language(task_entry* e, int32_t language) {
  language_bytes(e)[0] = uint8_t(language >> 8);
  language_bytes(e)[1] = uint8_t(language);
}

void tell(int32_t task, int32_t language) {
  (void)post_task_event(task, -1, kChangeLanguageEvent, language, -1, -1, -1, 0, 0, 0, 0);
}

bool registered(const task_entry* e) { return e && e->pid != -1 && e->name[0]; }

// Every task that can take a language change: registered, local or the link
// server, and not the message task.
void tell_all_tasks(int32_t language) {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!registered(e) || is_message_task(*e)) continue;
    if (e->link_owner != -1 && !entry_name_is(*e, "QeLinkS")) continue;
    if (differs(e, language)) tell(i, language);
  }
}

// The task of process `pid` takes the language (and, with `children`, every
// task its process started); false when no task runs as that process.
bool set_process_language(int32_t pid, int32_t language, bool children) {
  ServerArea& a = server_area();
  bool found = false;
  for (int32_t i = 0; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!registered(e) || (e->pid & kPidBits) != (pid & kPidBits)) continue;
    found = true;
    if (differs(e, language)) write_language(e, language), tell(i, language);
  }
  for (int32_t i = 0; children && i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!registered(e) || e->parent == -1 || (e->parent & kPidBits) != (pid & kPidBits)) continue;
    if (differs(e, language)) write_language(e, language), tell(i, language);
  }
  return found;
}

int32_t resource_language(int32_t id, int32_t language) {
  if (id < -1 || id >= rsc_slot_count()) {
    error_word = kErrResourceId;
    return -1;
  }
  RscScope back;
  if (id != -1) make_resource_current(id);
  change_language(language);
  return server_state().language;
}

}  // namespace

namespace handlers {

int32_t change_language(Call& call) {
  qe::change_language(call.arg[0]);
  return 0;
}

// (id, language, mode)
int32_t set_language(Call& call) {
  const int32_t id = call.arg[0], language = call.arg[1] & 0xFFFF;
  ServerState& st = server_state();
  switch (call.arg[2]) {
    case 1:
      st.language = language;
      if (const char* dir = qe_get_lang_dir(language)) (void)load_language_table(dir);
      return st.language;
    case 2:
    case 6:
      if (id == -1 && call.arg[2] == 2) {
        reset_fonts();
        st.language = language;
        tell_all_tasks(language);
        return st.language;
      }
      return set_process_language(id, language, call.arg[2] == 6) ? st.language : -1;
    case 3:
      return resource_language(id, language);
    case 4:
      return retext_resource(id, call.arg[1]);
    case 5:
      if (task_entry* e = server_area().entry(call.task)) write_language(e, language);
      return st.language;
    default:
      return st.language;
  }
}

}  // namespace handlers
}  // namespace qe
