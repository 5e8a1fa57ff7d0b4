#include "link/objectserver/linkc_local.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/qe_types.h"
#include "link/objectserver/linkc_client_memory.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/rsc_parts.h"
#include "server/objects/trees.h"

namespace qe::link {
namespace {

constexpr int32_t kNotSupported = 0x00073113;
constexpr uint32_t kImageLists = 0x40000000;
constexpr uint32_t kColourQueries = 0x10000;
constexpr uint32_t kSpecialColours = 0x80000;
constexpr int32_t kObjectPool = -2;
constexpr uint32_t kInputMethodText = 0x8000FF;

// Flags of the station's connection request as it sent them: QeLinkC keeps
// the bits it needs itself ahead of the mask.
uint32_t station_flags() { return linkc_program().request.flags; }

void set_arg(LocalRequest& r, int k, int32_t v) {
  r.arg[k] = v;
  if (k < kForwardSlots) r.words[k] = v;
}

// Argument k translated to the station's resource number unless -1.
void translate(LocalRequest& r, int k) {
  if (r.arg[k] != -1) set_arg(r, k, rs_map_station(r.arg[k], r.task));
}

void answered_here(LocalRequest& r) {
  r.result = linkc_run_handler(r);
  r.forward = false;
}

void applied_here(LocalRequest& r) { r.result = linkc_run_handler(r); }

void set_state_row(LocalRequest& r) {
  const int32_t saved = error_word;
  const obj_rec* o = find_obj(r.arg[0], r.arg[1]);
  error_word = saved;
  // Unknown here: the station's copy cannot differ from what the client expects.
  if (!o) {
    r.forward = false;
    return;
  }
  const uint8_t before = o->stat;
  applied_here(r);
  r.forward = o->stat != before;
}

void set_text_row(LocalRequest& r) {
  if (!is_text_object(r.arg[0], r.arg[1])) return;
  const int32_t saved = error_word;
  const obj_rec* o = r.arg[1] >= 0 ? find_obj(r.arg[0], r.arg[1]) : nullptr;
  error_word = saved;
  std::u16string wanted;
  if (o && client_text16(r.task, r.arg[2], &wanted)) {
    const char16_t* now = get_obj_text_ptr(o);
    if (now && std::u16string(now) == wanted) {
      r.forward = false;
      return;
    }
  }
  applied_here(r);
}

// 155 sets the text at the station: the copy follows, or a later 91, which
// is answered here, would hand out the text from before.
void change_text_row(LocalRequest& r) {
  if (!is_text_object(r.arg[0], r.arg[1])) return;
  LocalRequest local = r;
  local.command = 52;
  local.arg[3] = -1;
  local.count = std::max(local.count, 4);
  const int32_t saved = error_word;
  (void)linkc_run_handler(local);
  error_word = saved;  // the station's answer decides
}

void known_object_row(LocalRequest& r) {
  const int32_t saved = error_word;
  const bool known = find_obj(r.arg[0], r.arg[1]) != nullptr;
  error_word = saved;
  if (known) return;
  r.forward = false;
  r.result = -1;
}

void rs_free_row(LocalRequest& r) {
  const task_entry* e = server_area().entry(r.task);
  const int32_t local = r.arg[0] == -1 && e ? e->current_resource : r.arg[0];
  const int32_t station = rs_map_remove(local, r.task);
  if (station >= 0 || station == -5) {
    set_arg(r, 0, station);
    return;
  }
  r.forward = false;
  r.result = station == -2 ? 0 : -1;
}

void rs_rename_row(LocalRequest& r) {
  std::u16string name;
  if (rs_map_record* m = rs_map_find(r.arg[0]); m && client_text16(r.task, r.arg[1], &name)) {
    std::string narrow;
    for (char16_t u : name) narrow.push_back(char(u));
    std::snprintf(m->name, sizeof m->name, "%s", narrow.c_str());
  }
  answered_here(r);
}

int32_t part_size(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? int32_t(std::min<off_t>(st.st_size, INT32_MAX)) : 0;
}

// The files the local load read, and those of the parts it did not read
// where a load would find them: the station's cache takes all four.
void note_parts(const LocalRequest& r, const RscPartsRecord& record, int32_t local) {
  RsLoadParts& p = linkc_forward_state().rs_parts;
  std::string name;
  long room = 0;
  if (const char* at = client_at(r.task, r.arg[0], &room)) name.assign(at, strnlen(at, size_t(room)));
  std::string path[4];
  for (int k = 0; k < 4; ++k) path[k] = record.path[k];
  static const char* const kExts[] = {".rsc", ".txt", ".hin"};
  for (int k = kPartTxt; k <= kPartHin; ++k)
    if (path[k].empty() && !name.empty()) path[k] = find_rsc_part(name.c_str(), r.arg[2], kExts[k]);
  if (path[kPartDef].empty() && path[kPartRsc].size() > 4) {
    const std::string def = path[kPartRsc].substr(0, path[kPartRsc].size() - 4) + ".def";
    if (part_size(def) > 0) path[kPartDef] = def;
  }
  p.rsc = path[kPartRsc];
  p.txt = path[kPartTxt];
  p.hin = path[kPartHin];
  p.def = path[kPartDef];
  p.rsc_size = part_size(p.rsc);
  p.txt_size = part_size(p.txt);
  p.hin_size = part_size(p.hin);
  p.def_size = part_size(p.def);
  const rsc_rec* rec = rsc_slot(local);
  p.edition = rec ? rec->edition : 0;
}

// 43 and 169: the local resource first; the station's number comes with the answer.
void load_row(LocalRequest& r) {
  linkc_forward_state().rs_parts = RsLoadParts{};
  RscPartsRecord record;
  if (r.command == 43) record_rsc_parts(&record);
  const int32_t local = linkc_run_handler(r);
  record_rsc_parts(nullptr);
  if (local == -1 || error_word != -1) {
    r.result = -1;
    r.forward = false;
    return;
  }
  if (r.command == 43) note_parts(r, record, local);
  r.result = local;
  rs_map_record* m = r.command == 43 ? rs_map_find(local) : nullptr;
  if (!m && (m = rs_map_find(-1))) {
    std::memset(m->name, 0, sizeof m->name);
    std::string name;
    long room = 0;
    if (const char* p = client_at(r.task, r.arg[0], &room)) name.assign(p, strnlen(p, size_t(room)));
    std::snprintf(m->name, sizeof m->name, "%s", name.c_str());
    m->local = local;
    m->station = -1;
    m->owner = r.task;
  }
  r.mapped = m ? local : -1;
}

void memlist_row(LocalRequest& r) {
  const int32_t kind = r.arg[0];
  if (kind != 2 && kind != 4 && kind != 8) return;
  const int32_t saved = error_word;
  const obj_rec* o = find_obj(r.arg[1], r.arg[2]);
  error_word = saved;
  if (o && (o->typ == 6 || o->typ == 32 || o->typ == 21)) return;
  answered_here(r);
}

void colour_row(LocalRequest& r) {
  if (r.arg[1] == kObjectPool) return;
  if ((uint32_t(r.arg[2]) >> 24) == 1 && !(station_flags() & kSpecialColours)) {
    r.forward = false;
    return;
  }
  applied_here(r);
}

// The list's event mode is kept here: later queries of it need no round trip.
void list_event_mode(const LocalRequest& r, int k) {
  const int32_t saved = error_word;
  if (obj_rec* o = find_obj_writable(r.arg[0], r.arg[1])) o->event_mode = uint8_t(r.arg[k]);
  error_word = saved;
}

void remote_exec_row(LocalRequest& r) {
  int32_t thread = 0;
  r.result = linkc_remote_exec(&thread, r.arg[0], r.arg[1]);
  r.forward = false;
}

}  // namespace

int32_t linkc_run_handler(LocalRequest& r) {
  const Handler h = command_handler(r.command);
  if (!h) return 0;
  Call& c = current_call();
  c = Call();
  c.command = r.command;
  c.task = r.task;
  const task_entry* e = server_area().entry(r.task);
  c.resource = e ? e->current_resource : -1;
  c.args = r.args;
  c.room = r.room;
  std::copy(r.arg, r.arg + kLocalSlots, c.arg);
  c.count = r.count;
  const int32_t result = h(c);
  c = Call();
  c.task = r.task;  // the batch walk finds later headers in this task's area
  return result;
}

void linkc_local_handling(LocalRequest& r) {
  switch (r.command) {
    case 22: case 39: case 65: case 107: case 126: case 133: case 164: answered_here(r); return;
    case 55: case 56: answered_here(r); return;
    case 44: case 99: case 117: case 124: case 144: case 156: case 157: case 166: case 167: case 171: case 193:
      applied_here(r);
      return;
    case 24:
      applied_here(r);
      translate(r, 2);
      return;
    case 67:
      applied_here(r);
      if (r.arg[2] == 3 || r.arg[2] == 4) translate(r, 0);
      if (r.arg[2] == 4) translate(r, 1);
      return;
    case 92:
      if (r.arg[0] != -1 && r.arg[0] != -5 && r.arg[3] != -1 && r.arg[3] != -5) applied_here(r);
      translate(r, 2);
      return;
    case 31: rs_rename_row(r); return;
    case 41: rs_free_row(r); return;
    case 43: case 169: load_row(r); return;
    case 51: set_state_row(r); return;
    case 52: set_text_row(r); return;
    case 155: change_text_row(r); return;
    case 75: case 87: known_object_row(r); return;
    case 90:
      if (r.arg[1] == 0) answered_here(r);
      else translate(r, 0);
      return;
    case 91:
      if (uint32_t(r.arg[0]) == kInputMethodText) return linkc_kept_text_row(r);
      if (r.arg[1] >= 0 && is_text_object(r.arg[0], r.arg[1])) answered_here(r);
      return;
    case 105: memlist_row(r); return;
    case 3: list_event_mode(r, 8); return;
    case 47: list_event_mode(r, 6); return;
    case 108:
      if (!(station_flags() & kImageLists)) {
        error_word = kNotSupported;
        r.forward = false;
        return;
      }
      list_event_mode(r, 8);
      return;
    case 172: colour_row(r); return;
    case 196:
      if (!(station_flags() & kColourQueries) && r.arg[0] < 0) {
        r.forward = false;
        r.result = -1;
      }
      return;
    case 186: linkc_set_icon_row(r); return;
    case 187: linkc_get_icon_row(r); return;
    case 207: remote_exec_row(r); return;
    default: return;
  }
}

void linkc_resource_bookkeeping(LocalRequest& r) {
  task_entry* e = server_area().entry(r.task);
  if (!e) return;
  switch (r.command) {
    case 40:
      if (r.arg[0] < 0 && r.arg[0] != -1) {
        e->current_resource = r.arg[0];
        r.words[0] = intptr_t(uint32_t(r.arg[0]) & 0x7fffffffu);
        return;
      }
      r.result = linkc_run_handler(r);
      e->current_resource = current_rsc();
      r.words[0] = rs_map_station(current_rsc(), r.task);
      return;
    case 43: case 169:
      if (r.result != -1) e->current_resource = current_rsc();
      return;
    case 58:
      r.result = e->current_resource < -1 ? e->current_resource : current_rsc();
      r.forward = false;
      return;
    default: return;
  }
}

int32_t linkc_after_load(const LocalRequest& r, int32_t station_result) {
  if (station_result == -1 || r.mapped < 0) return station_result;
  if (rs_map_record* m = rs_map_find(r.mapped)) m->station = station_result;
  return r.mapped;
}

}  // namespace qe::link
