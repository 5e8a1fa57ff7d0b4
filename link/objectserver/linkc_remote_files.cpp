// QeLinkC's file service for the station's programs. Every field comes from
// the station and is read with bounds; a byte count that reaches past the
// record is refused before anything is written.
#include "link/objectserver/linkc_remote_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/display_name.h"
#include "library/core/modules.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/trace/trace.h"
#include "link/frames/command_layouts.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_events.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "link/objectserver/linkc_tables.h"
#include "link/objectserver/linkc_tasks.h"
#include "link/station/links_files.h"
#include "server/core/api_area_server.h"
#include "server/core/server.h"
#include "server/objects/task_registration.h"

namespace qe::link {
namespace {

constexpr int32_t kReadOnly = 1024;
constexpr int32_t kReadWrite = 1536;
constexpr int32_t kDeviceFiles = 0x7FFF0000;
constexpr int32_t kDeviceMask = 0x7FFFFF00;
constexpr int32_t kDeviceTableBytes = 16384;
constexpr int kMaxCopyFailures = 5;
constexpr size_t kMaxErrorText = 2000;
constexpr size_t kMaxPatternUnits = 255;
constexpr long kDisplayNameBytes = 64;
constexpr long kTaskNameBytes = 255;
constexpr int32_t kEventWake = int32_t(0x80000001);
constexpr int32_t kMaxLocalPid = 0xffffff;
constexpr int32_t kMaxUnsizedRead = 1 << 20;  // task words keep the top byte for the owner

FrameCursor& in() { return linkc().in; }
int32_t i32() { return int32_t(in().get_u32()); }

// The station names files this process opened. The library takes a number
// with bits 24 to 30 set for a file on a linked station, so such a number
// becomes one that no file has: it must not reach another link.
int32_t own_file(int32_t file) {
  constexpr int32_t kNoFile = 0x00ffffff;
  if (file == INT32_MIN) return file;
  const int32_t magnitude = file < 0 ? -file : file;
  if ((magnitude & 0x7f000000) == 0) return file;
  return file < 0 ? -kNoFile : kNoFile;
}

// A path, command or directory: the station may write Windows separators.
std::u16string text16(bool path) {
  std::vector<char16_t> units(size_t(in().left() / 2 + 2), 0);
  in().get_text16(units.data(), long(units.size()));
  std::u16string s(units.data());
  if (path) std::replace(s.begin(), s.end(), u'\\', u'/');
  return s;
}

std::string text8(long capacity) {
  std::vector<char> bytes(size_t(capacity + 1), 0);
  in().get_text8(bytes.data(), capacity + 1);
  return bytes.data();
}

const qe_wchar* w(const std::u16string& s) { return reinterpret_cast<const qe_wchar*>(s.c_str()); }

void note(const char* what, long n) {
  char line[64];
  std::snprintf(line, sizeof line, "%s(%ld)", what, n);
  qe_write_protoA("%s", line);
  if (linkc().debug) link_log("QeLinkC: %s\n", line);
}

// All n bytes or false (a short write loses data just as a failed one).
bool write_all(int32_t file, const uint8_t* p, int32_t n) {
  while (n > 0) {
    const int k = qe_write(file, p, n);
    if (k <= 0) return false;
    p += k;
    n -= k;
  }
  return true;
}

// Reads up to n bytes, more than one read when the file gives less.
int32_t read_up_to(int32_t file, uint8_t* p, int32_t n) {
  int32_t got = 0;
  while (got < n) {
    const int k = qe_read(file, p + got, n - got);
    if (k < 0) return got > 0 ? got : -1;
    if (k == 0) break;
    got += k;
  }
  return got;
}

WriteCacheSlot* slot_of(int32_t file) {
  if (file == -1) return nullptr;
  for (WriteCacheSlot& s : linkc_write_caches())
    if (s.file == file) return &s;
  return nullptr;
}

// The reply: QeLinkC's own values, task word -1, sent at once whatever the
// forwarder is waiting for.
void reply(int32_t command, std::vector<intptr_t> words, int error) {
  LinkcLink& l = linkc();
  if (l.write_pos > 0 && l.task_word != -1) linkc_send_frame();
  const ForwardState saved = linkc_forward_state();
  const int32_t task_word = l.task_word;
  const bool answer_mode = l.answer_mode;
  l.task_word = -1;
  l.answer_mode = false;
  linkc_last_error() = error;
  errno = error;
  linkc_forward_request(command, -1, int32_t(words.size()), words.data());
  l.answer_mode = answer_mode;
  l.task_word = task_word;
  linkc_forward_state() = saved;
  errno = words.empty() || words[0] != -1 ? error : link_error_number(error);
}

struct Status {
  int32_t size = 0;
  int mode = 0, owner = 0, group = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::vector<intptr_t> words() const { return {size, mode, owner, group, year, month, day, hour, minute}; }
};

int fstat_of(int32_t file, Status* s) {
  return qe_getfstat(file, &s->size, &s->mode, &s->owner, &s->group, &s->year, &s->month, &s->day, &s->hour,
                     &s->minute, nullptr);
}

void read_status8(int32_t* status) {
  for (int k = 0; k < 8; ++k) status[k] = i32();
}

int set_status(int32_t file, const std::u16string& path, const int32_t* s) {
  return qe_setfstatW(file, w(path), s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

// Result and error of one request.
struct Outcome {
  int32_t result = 0;
  int error = 0;
};
Outcome done(long result) { return {int32_t(result), result == -1 ? (errno ? errno : EIO) : 0}; }
Outcome failed(int error) { return {-1, error}; }

void read_file(int32_t command) {
  const std::u16string path = text16(true);
  errno = 0;
  Status st;
  std::vector<uint8_t> data;
  int32_t result = -1;
  int error = 0;
  const int id = qe_openW(w(path), kReadOnly);
  if (id < 0) {
    error = errno;
  } else if (fstat_of(id, &st) != 0) {
    error = errno;
    qe_close(id);
  } else {
    try {
      data.resize(size_t(st.size) + 1);
      result = read_up_to(id, data.data(), st.size);
      if (result < 0) error = errno;
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
    qe_close(id);
  }
  std::vector<intptr_t> words{result, 0};
  const std::vector<intptr_t> status = st.words();
  words.insert(words.end(), status.begin(), status.end());
  words.push_back(reinterpret_cast<intptr_t>(data.data()));
  reply(command, words, error);
}

Outcome write_file() {
  const int32_t n = i32();
  int32_t status[8];
  read_status8(status);
  const std::u16string path = text16(true);
  if (n < 0 || n > in().left()) return failed(EINVAL);
  const uint8_t* bytes = in().data + in().pos;
  in().pos += n;
  errno = 0;
  const int id = qe_creatW(w(path), kReadWrite);
  if (id < 0) return done(-1);
  const bool all = write_all(id, bytes, n);
  const int error = errno;
  set_status(id, path, status);
  qe_close(id);
  return all ? Outcome{0, 0} : failed(error ? error : EIO);
}

void last_error(int32_t command) {
  int32_t number = i32();
  if (number == -1) number = linkc_last_error();
  std::u16string text;
  if (number >= 1) {
    const char* t = qe_strerrorA(number);
    for (const char* p = t ? t : ""; *p && text.size() < kMaxErrorText; ++p) text += char16_t(uint8_t(*p));
  }
  reply(command, {number, number >= 1 ? reinterpret_cast<intptr_t>(text.c_str()) : 0}, 0);
}

Outcome copy_file() {
  const std::u16string from = text16(true), to = text16(true);
  const int32_t flags = i32();
  errno = 0;
  if (!(flags & kCopyOverwrite) && qe_accessW(w(to), 0) == 0) return failed(EEXIST);
  const int source = qe_openW(w(from), kReadOnly);
  if (source < 0) return done(-1);
  Status st;
  if (fstat_of(source, &st) != 0) {
    const int error = errno;
    qe_close(source);
    return failed(error);
  }
  const int target = qe_creatW(w(to), kReadWrite);
  if (target < 0) {
    const int error = errno;
    qe_close(source);
    return failed(error);
  }
  const int32_t piece = std::min(st.size, kCopyPiece);
  int32_t written = 0;
  std::vector<uint8_t> buffer;
  bool allocated = true;
  try {
    buffer.resize(size_t(piece) + 1);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  for (int32_t left = st.size, failures = 0; allocated && left > 0 && failures < kMaxCopyFailures;) {
    const int k = qe_read(source, buffer.data(), std::min(piece, left));
    if (k <= 0) {
      ++failures;
      continue;
    }
    left -= k;
    if (write_all(target, buffer.data(), k)) written += k;
  }
  const int32_t status[8] = {st.mode, st.owner, st.group, st.year, st.month, st.day, st.hour, st.minute};
  set_status(target, to, status);
  qe_close(target);
  qe_close(source);
  if (!allocated) return failed(ENOMEM);
  return {written, 0};
}

Outcome exec_program() {
  const int32_t mode = i32();
  std::u16string command = text16(true);
  const std::u16string directory = text16(true);
  const std::string display = server_state().display;
  std::string for_program = display;
  errno = 0;
  if (!directory.empty() && qe_chdirW(w(directory)) != 0) return failed(errno ? errno : ENOENT);
  if (std::count(command.begin(), command.end(), u'"') % 2) command += u'"';
  qe_set_displayname(display.c_str());
  static const std::u16string kRemoteStart = u"QeLinkS -host=";
  if (command.compare(0, kRemoteStart.size(), kRemoteStart) == 0) {
    size_t end = kRemoteStart.size();
    std::string address;
    while (end < command.size() && (command[end] == u'.' || (command[end] >= u'0' && command[end] <= u'9')))
      address += char(command[end++]);
    for_program = address;
    const size_t e = command.find(u"-e ");
    if (e != std::u16string::npos) command = command.substr(e + 3);
  }
  // Programs find their display in QEDISPLAY; DISPLAY stays X's.
  ::setenv("QEDISPLAY", for_program.c_str(), 1);
  const int r = qe_systemW(w(command), mode);
  const int error = errno;
  ::setenv("QEDISPLAY", display.c_str(), 1);
  if (const char* home = std::getenv("SARVINT9"); home && *home) qe_chdirA(home);
  return r == -1 ? failed(error ? error : ENOENT) : Outcome{r, 0};
}

void file_list(int32_t command) {
  const int32_t n = i32(), date = i32(), time = i32();
  int32_t flags = i32();
  const int32_t on = i32();
  const std::u16string directory = text16(true);
  if (on == 0) flags |= 2;
  std::vector<std::u16string> words;
  if (n > 0) {
    const std::u16string patterns = text16(false);
    for (size_t at = 0; int32_t(words.size()) < n;) {
      const size_t start = at;
      while (at < patterns.size() && patterns[at] != u' ' && patterns[at] != 13 && patterns[at] != 10) ++at;
      if (at == start) break;
      words.push_back(patterns.substr(start, std::min(at - start, kMaxPatternUnits)));
      if (at >= patterns.size() || patterns[at] != u' ') break;
      ++at;
    }
  }
  std::vector<const qe_wchar*> pointers;
  for (const std::u16string& p : words) pointers.push_back(w(p));
  file_list_entry *list1 = nullptr, *list2 = nullptr;
  int count1 = 0, count2 = 0;
  errno = 0;
  const int result = qe_get_file_listW(w(directory), pointers.data(), int(pointers.size()), date, time, &list1, &list2,
                                       &count1, &count2, flags);
  const int error = result == -1 ? (errno ? errno : ENOENT) : 0;
  for (int i = 0; list2 && i < count2; ++i)
    for (qe_wchar* c = list2[i].name; c && *c; ++c)
      if (*c == 13 || *c == 10) *c = u'?';
  auto entries = [](const file_list_entry* l, int count) {
    std::vector<FileListEntry> out(size_t(std::max(count, 0)));
    for (int i = 0; l && i < count; ++i) {
      out[size_t(i)].name = reinterpret_cast<const char16_t*>(l[i].name);
      out[size_t(i)].detail = reinterpret_cast<const char16_t*>(l[i].second);
      const int32_t values[5] = {l[i].kind, l[i].mode, l[i].size, l[i].date, l[i].time};
      std::copy(values, values + 5, out[size_t(i)].values);
    }
    return out;
  };
  const std::vector<FileListEntry> e1 = entries(list1, count1), e2 = entries(list2, count2);
  (void)command;
  // 212's layout; an older station gets it as 229.
  reply(212, {result, 0, list1 ? count1 : 0, list2 ? count2 : 0, list1 ? reinterpret_cast<intptr_t>(e1.data()) : 0,
              list2 ? reinterpret_cast<intptr_t>(e2.data()) : 0},
        error);
  qe_free_file_list(list1, count1);
  qe_free_file_list(list2, count2);
}

Outcome create_file() {
  const std::u16string path = text16(true);
  const int32_t mode = i32(), flag = i32();
  errno = 0;
  if (flag == 0 && qe_accessW(w(path), 0) == 0) return {-2, 0};
  const int id = qe_creatW(w(path), mode);
  if (id < 0) return done(-1);
  for (WriteCacheSlot& s : linkc_write_caches())
    if (s.file == -1) {
      s = WriteCacheSlot{};
      s.file = id;
      break;
    }
  return {id, 0};
}

Outcome write_request() {
  const int32_t file = own_file(i32()), n = i32();
  if (n < 0 || n > in().left()) return failed(EINVAL);
  const uint8_t* bytes = in().data + in().pos;
  in().pos += n;
  errno = 0;
  const int32_t r = linkc_write_cached(file, bytes, n);
  return r == -1 ? done(-1) : Outcome{r, 0};
}

Outcome set_fstat() {
  const int32_t file = own_file(i32());
  int32_t status[8];
  read_status8(status);
  const std::u16string path = text16(true);
  errno = 0;
  if (file < -1) {
    if (file == INT32_MIN || linkc_close_file(-file, path.c_str(), status) == -1) {
      const int error = errno ? errno : EIO;
      qe_unlinkW(w(path));
      return failed(error);
    }
    return {0, 0};
  }
  if (linkc_write_held(file) == -1) return done(-1);
  return done(set_status(file, path, status));
}

void read_request(int32_t command) {
  const int32_t id = i32(), n = i32();
  const int32_t file = own_file(id);
  std::vector<uint8_t> data;
  Outcome o;
  errno = 0;
  if ((id & kDeviceMask) == kDeviceFiles) {
    data = links_device_table(id & 0xff);
    data.resize(size_t(kDeviceTableBytes));
    o = {kDeviceTableBytes, 0};
  } else if (n < 0) {
    o = failed(EINVAL);
  } else if (linkc_write_held(file) == -1) {
    o = done(-1);
  } else {
    // The buffer is the station's count, but never more than the file can
    // give: a count of 2 GB must not take 2 GB here.
    int32_t want = n;
    const long size = qe_get_size(file), at = size >= 0 ? qe_lseek(file, 0, 1) : -1;
    want = at >= 0 ? int32_t(std::min<long>(n, std::max(0L, size - at))) : std::min(n, kMaxUnsizedRead);
    errno = 0;
    try {
      data.resize(size_t(want) + 1);
      const int k = qe_read(file, data.data(), want);
      o = done(k);
    } catch (const std::bad_alloc&) {
      o = failed(ENOMEM);
    }
  }
  reply(command, {o.result, 0, reinterpret_cast<intptr_t>(data.data())}, o.error);
}

void device_info(int32_t command) {
  const std::u16string path = text16(true);
  char16_t volume[128] = {};
  int32_t capacity = 0, free_kb = 0;
  errno = 0;
  const int r = qe_get_device_infoW(w(path), reinterpret_cast<qe_wchar*>(volume), &capacity, &free_kb);
  const Outcome o = done(r);
  reply(command, {o.result, 0, capacity, free_kb, reinterpret_cast<intptr_t>(volume)}, o.error);
}

void get_fstat(int32_t command) {
  const int32_t file = own_file(i32());
  Status st;
  errno = 0;
  Outcome o;
  if (file == -1) {
    const std::u16string path = text16(true);
    o = done(qe_getstatW(w(path), &st.size, &st.mode, &st.owner, &st.group, &st.year, &st.month, &st.day, &st.hour,
                         &st.minute, nullptr));
  } else if (linkc_write_held(file) == -1) {
    o = done(-1);
  } else {
    o = done(fstat_of(file, &st));
  }
  std::vector<intptr_t> words{o.result, 0};
  const std::vector<intptr_t> status = st.words();
  words.insert(words.end(), status.begin(), status.end());
  reply(command, words, o.error);
}

// Queues one event for slot i of the area in use and wakes its task.
void queue_event(int32_t slot, int32_t code, bool own_area) {
  LinkcTasks& t = linkc_tasks();
  const int32_t current = t.current;
  t.current = slot;
  StationEvent ev;
  ev.code = code;
  ev.button = 0;
  ev.doubleclick = 0;
  ev.mouse_x = ev.mouse_y = -1;
  linkc_send_event(ev);
  ServerArea& a = server_area();
  if (a.busy()[slot] == 0) {
    if (own_area) {
      linkc_wake_task(slot, kEventWake);
    } else if (const task_entry* e = a.entry(slot); e && e->pid > 0) {
      // Another display's task: woken only, never freed from here.
      qe_kill(e->pid, QE_SIG_WAKE);
    }
  }
  t.current = current;
}

int32_t send_task_event() {
  const int32_t pid = i32(), code = i32();
  ServerArea& a = server_area();
  if (a.tasks() <= 0 || pid <= 0) return -1;
  for (int32_t i = 0; i < a.tasks(); ++i)
    if (a.entry(i)->pid == pid) {
      queue_event(i, code, true);
      return 1;
    }
  return -1;
}

Outcome ident() {
  const int32_t code = i32();
  const std::string display = text8(kDisplayNameBytes - 1);
  const std::string task = text8(kTaskNameBytes);
  const std::string own = server_state().display;
  const ServerArea saved = server_area();
  const int32_t current = linkc_tasks().current;
  Outcome o = failed(ENOENT);
  qe_set_displayname(display.c_str());
  const size_t size = display_module_size("qeapi");
  auto* base = size >= sizeof(api_area) ? static_cast<char*>(qe_shared_memory_open("qeapi")) : nullptr;
  if (base) {
    const auto* h = reinterpret_cast<const api_area*>(base);
    api_comm_offsets ofs{};
    const long total = qe_calculate_api_communication_offsets(&ofs, h->max_tasks, h->records, h->event_size,
                                                              h->data_size);
    if (total > 0 && size_t(total) <= size) {
      ServerArea other;
      other.attach(base, size, ofs, AreaBounds{h->max_tasks, h->data_size, h->event_size});
      server_area() = other;
      for (int32_t i = 0; i < other.tasks(); ++i) {
        const task_entry* e = other.entry(i);
        char name[130];
        entry_name(*e, name, sizeof name);
        if (e->pid == -1 || task.empty() || task != name) continue;
        queue_event(i, code, false);
        o = {e->pid, 0};
        break;
      }
      server_area() = saved;
    }
    qe_shared_memory_close("qeapi");
  }
  qe_set_displayname(own.c_str());
  server_area() = saved;
  linkc_tasks().current = current;
  return o;
}

void shutdown_request(int32_t command) {
  const int32_t pid = i32();
  ServerArea& a = server_area();
  bool ended = false;
  for (int32_t i = 0; i < a.tasks(); ++i) {
    task_entry* e = a.entry(i);
    if (!is_remote_nfs_task(*e) || e->pid != pid || pid == -1) continue;
    e->link_owner = -1;
    e->pid = -1;
    ended = true;
    break;
  }
  reply(command, {0}, 0);
  if (!ended) return;
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1) return;
  linkc_shutdown(kReasonRemoteNfsDone);
}

// Requests that put the session's waits into quick polling.
bool sets_remote_file_mode(int32_t command) {
  switch (command) {
    case 188: case 202: case 212: case 215: case 229: case 240: case 241: case 242: case 243: case 244: case 245:
    case 246: case 248: case 250: case 252: case 253: case 254:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::array<WriteCacheSlot, kWriteCacheSlots>& linkc_write_caches() {
  static std::array<WriteCacheSlot, kWriteCacheSlots> slots;
  return slots;
}

int32_t& linkc_last_error() {
  static int32_t error = 0;
  return error;
}

int32_t linkc_register_remote_nfs(int32_t pid) {
  if (pid == -1) pid = i32();
  // Task words keep their top byte for the owner slot.
  if (pid <= 0 || pid > kMaxLocalPid) return 0;
  const int32_t module = register_task("remote_nfs", pid, -1);
  return module == -1 ? 0 : module;
}

int32_t linkc_write_cached(int32_t file, const void* data, int32_t n) {
  WriteCacheSlot* s = slot_of(file);
  const auto* p = static_cast<const uint8_t*>(data);
  if (!s) return qe_write(file, p, n);
  if (s->buffer.empty()) {
    try {
      s->buffer.resize(size_t(kWriteCacheSize));
    } catch (const std::bad_alloc&) {
      return qe_write(file, p, n);
    }
    s->held = 0;
  }
  const int32_t k = std::min(n, kWriteCacheSize - s->held);
  std::memcpy(s->buffer.data() + s->held, p, size_t(k));
  s->held += k;
  if (k == n) {
    note("WriteCach", k);
    return n;
  }
  note("FlushCach", s->held);
  const bool ok = write_all(file, s->buffer.data(), s->held);
  const int32_t rest = n - k;
  bool rest_ok = true;
  if (rest <= kWriteCacheSize) {
    std::memcpy(s->buffer.data(), p + k, size_t(rest));
    s->held = rest;
  } else {
    // More than a buffer: it follows the buffer's bytes to the file at once.
    s->held = 0;
    rest_ok = write_all(file, p + k, rest);
  }
  return ok && rest_ok ? n : -1;
}

void linkc_flush_caches() {
  for (WriteCacheSlot& s : linkc_write_caches()) {
    if (s.file == -1 || s.buffer.empty() || s.held <= 0) continue;
    const int32_t m = s.held / kFlushPiece * kFlushPiece;
    note("FlushCach", m);
    if (m == 0) continue;
    // A failed write keeps the bytes: the close writes them again and reports it.
    if (!write_all(s.file, s.buffer.data(), m)) continue;
    std::memmove(s.buffer.data(), s.buffer.data() + m, size_t(s.held - m));
    s.held -= m;
  }
}

int32_t linkc_write_held(int32_t file) {
  WriteCacheSlot* s = slot_of(file);
  if (!s || s->buffer.empty() || s->held <= 0) return 0;
  note("FlushCach", s->held);
  const bool ok = write_all(file, s->buffer.data(), s->held);
  s->held = 0;
  return ok ? 0 : -1;
}

int32_t linkc_close_file(int32_t file, const char16_t* path, const int32_t* status) {
  if (file == -1) file = own_file(i32());
  int32_t written = 0;
  if (WriteCacheSlot* s = slot_of(file)) {
    if (!s->buffer.empty() && s->held > 0) {
      note("FlushCach", s->held);
      if (!write_all(file, s->buffer.data(), s->held)) written = -1;
    }
    *s = WriteCacheSlot{};
  }
  if (status && status[0] != -1 && status[1] != -1 && status[2] != -1 && status[3] != -1)
    qe_setfstatW(file, reinterpret_cast<const qe_wchar*>(path), status[0], status[1], status[2], status[3], status[4],
                 status[5], status[6], status[7]);
  const int closed = qe_close(file);
  return written == -1 ? -1 : closed;
}

void linkc_end_write_caches() {
  for (WriteCacheSlot& s : linkc_write_caches()) {
    if (s.file != -1) linkc_write_held(s.file);
    s = WriteCacheSlot{};
  }
}

void linkc_station_request(int32_t command) {
  LinkcLink& l = linkc();
  const long end = l.in.length;
  // Only a station that passed the account check and the login gets here.
  if (!linkc_session().started) {
    link_log("station request %ld before the session\n", long(command));
    l.in.pos = end;
    return;
  }
  errno = 0;
  Outcome o;
  bool answered = false;  // the row sent its own reply
  switch (command) {
    case 165: read_file(command), answered = true; break;
    case 188: o = write_file(); break;
    case 198: last_error(command), answered = true; break;
    case 202: o = copy_file(); break;
    case 206: case 207: o = exec_program(), command = 206; break;
    case 212: case 229: file_list(command), answered = true; break;
    case 215: {
      const int32_t file = own_file(i32()), offset = i32(), origin = i32();
      o = linkc_write_held(file) == -1 ? done(-1) : done(qe_lseek(file, offset, origin));
      break;
    }
    case 227: linkc_register_remote_nfs(-1); return;  // no reply
    case 228: shutdown_request(command), answered = true; break;
    case 240: o = done(qe_mkdirW(w(text16(true)))); break;
    case 241: o = create_file(); break;
    case 242: o = write_request(); break;
    case 243: o = done(linkc_close_file(-1, nullptr, nullptr)); break;
    case 244: o = set_fstat(); break;
    case 245: o = done(qe_unlinkW(w(text16(true)))); break;
    case 246: {
      const std::u16string path = text16(true);
      o = done(qe_accessW(w(path), i32()));
      break;
    }
    case 247: {
      const int32_t r = send_task_event();
      reply(command, {r}, 0);
      answered = true;
      break;
    }
    case 248: read_request(command), answered = true; break;
    case 249: device_info(command), answered = true; break;
    case 250: o = done(qe_rmdirW(w(text16(true)))); break;
    case 252: {
      const std::u16string path = text16(true);
      o = done(qe_openW(w(path), i32()));
      break;
    }
    case 253: {
      const std::u16string from = text16(true), to = text16(true);
      o = done(qe_renameW(w(from), w(to)));
      break;
    }
    case 254: get_fstat(command), answered = true; break;
    case 255: o = ident(); break;
    default:
      link_log("station request %ld unknown\n", long(command));
      l.in.pos = end;
      return;
  }
  if (!answered) reply(command, {o.result}, o.error);
  if (sets_remote_file_mode(command)) linkc_session().remote_file_mode = true;
}

}  // namespace qe::link
