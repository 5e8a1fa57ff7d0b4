// Reading and writing ".qelnk" files: a header of ten 32-bit words, the icon
// data, then 16-bit "KEY:value" lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/desktop/shell_objects.h"
#include "library/events/events.h"
#include "library/files/files.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "library/transport/api_area.h"
#include "library/transport/messages.h"

namespace qe {
namespace {

constexpr size_t kHeaderBytes = 40;
constexpr int32_t kIconBytes = 766;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

qe_wchar* new_text(const std::u16string& s) {
  qe_wchar* t = qe_alloc_wcs(static_cast<long>(s.size()));
  if (t) std::copy(s.begin(), s.end(), t);
  return t;
}

qe_wchar** new_list(int n) {
  return static_cast<qe_wchar**>(qe_alloc(static_cast<long>(sizeof(qe_wchar*)) * std::max(n, 1)));
}

// The text of the file: lines found by key at their start.
class LinkText {
 public:
  explicit LinkText(std::u16string text) : text_(std::move(text)) {}

  // The value of the first line beginning with key ":", or NULL.
  qe_wchar* value(const std::u16string& key) const {
    const std::u16string head = key + u":";
    size_t at = 0;
    while (at <= text_.size()) {
      if (text_.compare(at, head.size(), head) == 0) {
        const size_t from = at + head.size();
        const size_t end = text_.find_first_of(u"\r\n", from);
        return new_text(text_.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from));
      }
      const size_t next = text_.find_first_of(u"\r\n", at);
      if (next == std::u16string::npos) break;
      at = next + 1;
    }
    return nullptr;
  }

  size_t line_count() const { return std::count_if(text_.begin(), text_.end(), [](char16_t c) { return c == u'\n' || c == u'\r'; }) + 1; }

 private:
  std::u16string text_;
};

std::u16string numbered(const char* key, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%02d", key, i);
  return std::u16string(buf, buf + std::strlen(buf));
}

void read_lists(shell_object& o, const LinkText& text, int32_t slots) {
  o.names = new_list(QE_SHELL_LIST_ROOM);
  o.helps = new_list(QE_SHELL_LIST_ROOM);
  // A header may claim any count; the lists hold 100.
  const int n = std::clamp(slots, 0, QE_SHELL_LIST_ROOM);
  for (int i = 0; i < n && o.names && o.helps; ++i) {
    o.names[i] = text.value(numbered("NAME", i));
    o.helps[i] = text.value(numbered("HELP", i));
  }
  o.name_count = QE_SHELL_LIST_ROOM;
}

void read_texts(shell_object& o, const LinkText& text) {
  o.name = text.value(u"NAME");
  o.help = text.value(u"HELP");
  o.task_name = text.value(u"TASKNAME");
  o.options = text.value(u"OPTIONS");
  if (!o.name && o.task_name) {
    std::u16string name = o.task_name;
    if (o.options) name += u" " + std::u16string(o.options);
    o.name = new_text(name);
  }
  o.working_dir = text.value(u"WORKINGDIR");
  o.icon_name = text.value(u"ICONNAME");
  // No more entries than the text has lines.
  o.environ_count = static_cast<int32_t>(std::min<size_t>(std::max(o.environ_count, 0), text.line_count()));
  o.environ_list = new_list(o.environ_count);
  for (int i = 0; i < o.environ_count && o.environ_list; ++i) o.environ_list[i] = text.value(numbered("ENVIRON", i));
}

void put_line(std::u16string& out, const std::u16string& key, const qe_wchar* value) {
  out += key;
  out += u':';
  if (value) out += value;
  out += u'\n';
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(v >> (8 * b));
}

// 8-bit text -> new 16-bit text; NULL stays NULL.
qe_wchar* widened(const char* text) { return text ? alloc_wcs_from_ansi(text) : nullptr; }

void free_list(void** list, int n) {
  if (!list) return;
  for (int i = 0; i < n; ++i) qe_free(list[i]);
  qe_free(list);
}

template <typename Fn>
void each_text(shell_object& o, Fn fn) {
  for (qe_wchar** t : {&o.name, &o.help, &o.task_name, &o.icon_name, &o.options, &o.working_dir}) fn(*t);
  for (int i = 0; o.names && i < std::min(o.name_count, QE_SHELL_LIST_ROOM); ++i) fn(o.names[i]);
  for (int i = 0; o.helps && i < std::min(o.name_count, QE_SHELL_LIST_ROOM); ++i) fn(o.helps[i]);
  for (int i = 0; o.environ_list && i < o.environ_count; ++i) fn(o.environ_list[i]);
}

// Tells the first live "ZuDiveriz" of the display that `path` changed.
void notify_desktop(const qe_wchar* path) {
  task_entry* table = qe_get_task_table();
  const int32_t tasks = qe_get_max_tasks();
  const int32_t own = qe_get_task_table_id();
  if (!table || own < 0 || own >= tasks) return;
  const std::u16string desktop = u"ZuDiveriz";
  auto named = [&](const task_entry& e) {
    return std::u16string(e.name, std::find(e.name, e.name + 128, 0)) == desktop;
  };
  if (named(table[own])) return;
  for (int32_t i = 1; i < tasks; ++i) {
    const task_entry& e = table[i];
    if (i == own || e.pid == -1 || e.pid == 0 || !named(e) || qe_is_task(e.pid) == -1) continue;
    const int32_t id = qe_alloc_message();
    if (id == -1) return;
    const int32_t zero = 0;
    qe_write_message(id, &zero, 0, 4);
    qe_write_message(id, path, 4, static_cast<int32_t>(2 * (unicode_len(path) + 1)));
    qe_send_task_event(e.pid, id);
    return;
  }
}

}  // namespace

shell_object* parse_shell_object(const uint8_t* data, size_t size) {
  if (!data || size <= kHeaderBytes || size > 0x7fffffff) return nullptr;
  uint32_t w[10];
  std::memcpy(w, data, sizeof w);
  const bool swapped = w[0] >= 0x10000;
  if (swapped)
    for (uint32_t& v : w) v = swap32(v);
  if (w[0] > 0xffff) return nullptr;
  const int64_t file = static_cast<int64_t>(size);
  const int64_t icon_size = static_cast<int32_t>(w[4]), icon_at = static_cast<int32_t>(w[8]);
  const int64_t units = static_cast<int32_t>(w[5]), text_at = static_cast<int32_t>(w[9]);
  if (text_at < 0 || file < text_at || file < units) return nullptr;
  // Both parts must lie inside the file.
  if (icon_size < 0 || icon_at < 0 || icon_at + icon_size > file) return nullptr;
  if (units < 0 || text_at + 2 * units > file) return nullptr;

  auto* o = static_cast<shell_object*>(qe_alloc(sizeof(shell_object)));
  if (!o) return nullptr;
  std::memset(o, 0, sizeof *o);
  o->version = static_cast<int32_t>(w[0]);
  o->flags = static_cast<int32_t>(w[1]);
  o->value2 = static_cast<int32_t>(w[2]);
  o->value3 = static_cast<int32_t>(w[3]);
  o->icon_size = static_cast<int32_t>(icon_size);
  o->environ_count = static_cast<int32_t>(w[7]);
  o->icon = static_cast<uint8_t*>(qe_alloc(std::max<long>(kIconBytes, static_cast<long>(icon_size))));
  if (o->icon) std::memcpy(o->icon, data + icon_at, static_cast<size_t>(icon_size));

  std::u16string text(static_cast<size_t>(units), u'\0');
  for (int64_t i = 0; i < units; ++i) {
    const uint8_t* p = data + text_at + 2 * i;
    text[static_cast<size_t>(i)] = swapped ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[1] << 8 | p[0]);
  }
  const LinkText lines(std::move(text));
  read_lists(*o, lines, static_cast<int32_t>(w[6]));
  read_texts(*o, lines);
  return o;
}

std::vector<uint8_t> encode_shell_object(const shell_object& o) {
  std::u16string text;
  if (o.name) {
    put_line(text, u"NAME", o.name);
    put_line(text, u"HELP", o.help);
  }
  int slots = 0;
  for (int i = 0; i < std::min(o.name_count, QE_SHELL_LIST_ROOM) && o.names; ++i) {
    if (!o.names[i]) continue;
    put_line(text, numbered("NAME", i), o.names[i]);
    if (o.helps && o.helps[i]) put_line(text, numbered("HELP", i), o.helps[i]);
    slots = i + 1;
  }
  if (o.task_name) put_line(text, u"TASKNAME", o.task_name);
  if (o.options) put_line(text, u"OPTIONS", o.options);
  if (o.working_dir) put_line(text, u"WORKINGDIR", o.working_dir);
  if (o.icon_name) put_line(text, u"ICONNAME", o.icon_name);
  const int envs = o.environ_list ? std::max(o.environ_count, 0) : 0;
  for (int i = 0; i < envs; ++i) put_line(text, numbered("ENVIRON", i), o.environ_list[i]);

  const size_t icon = static_cast<size_t>(std::max(o.icon_size, 0));
  std::vector<uint8_t> out(kHeaderBytes + icon + 2 * text.size());
  const uint32_t words[10] = {QE_SHELL_VERSION, static_cast<uint32_t>(o.flags), static_cast<uint32_t>(o.value2),
                              static_cast<uint32_t>(o.value3), static_cast<uint32_t>(icon),
                              static_cast<uint32_t>(text.size()), static_cast<uint32_t>(slots),
                              static_cast<uint32_t>(envs), kHeaderBytes, static_cast<uint32_t>(kHeaderBytes + icon)};
  for (int i = 0; i < 10; ++i) put32(out, 4 * i, words[i]);
  if (o.icon && icon) std::memcpy(out.data() + kHeaderBytes, o.icon, icon);
  uint8_t* p = out.data() + kHeaderBytes + icon;
  for (char16_t c : text) {
    *p++ = static_cast<uint8_t>(c);
    *p++ = static_cast<uint8_t>(c >> 8);
  }
  return out;
}

shell_object* shell_obj_from_desc(const shell_object_desc* r) {
  if (!r) return nullptr;
  auto* o = static_cast<shell_object*>(qe_alloc(sizeof(shell_object)));
  if (!o) return nullptr;
  std::memcpy(o, r, sizeof *o);
  const size_t icon = static_cast<size_t>(std::max(r->icon_size, 0));
  o->icon = static_cast<uint8_t*>(qe_alloc(static_cast<long>(std::max<size_t>(icon, kIconBytes))));
  if (o->icon && r->icon) std::memcpy(o->icon, r->icon, icon);
  o->name = widened(r->name);
  o->help = widened(r->help);
  o->task_name = widened(r->task_name);
  o->icon_name = widened(r->icon_name);
  o->options = widened(r->options);
  o->working_dir = widened(r->working_dir);
  const int n = std::clamp(r->name_count, 0, QE_SHELL_LIST_ROOM);
  o->names = r->names ? new_list(QE_SHELL_LIST_ROOM) : nullptr;
  o->helps = r->helps ? new_list(QE_SHELL_LIST_ROOM) : nullptr;
  for (int i = 0; i < n; ++i) {
    if (o->names) o->names[i] = widened(r->names[i]);
    if (o->helps) o->helps[i] = widened(r->helps[i]);
  }
  o->name_count = n;
  const int envs = r->environ_list ? std::max(r->environ_count, 0) : 0;
  o->environ_list = r->environ_list ? new_list(envs) : nullptr;
  for (int i = 0; o->environ_list && i < envs; ++i) o->environ_list[i] = widened(r->environ_list[i]);
  o->environ_count = envs;
  return o;
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API shell_object* qe_shell_obj_getW(const qe_wchar* path) {
  if (!path) return nullptr;
  const int id = qe_openW(path, QE_FILE_READ);
  if (id < 0) return nullptr;
  const long size = qe_get_size(id);
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  const bool whole = size > 0 && qe_read(id, bytes.data(), static_cast<int>(size)) == size;
  qe_close(id);
  return whole ? parse_shell_object(bytes.data(), bytes.size()) : nullptr;
}

QE_API shell_object_desc* qe_shell_obj_getA(const char* path) {
  qe_wchar* wide = widened(path);
  shell_object* o = qe_shell_obj_getW(wide);
  qe_free(wide);
  if (!o) return nullptr;
  each_text(*o, [](qe_wchar*& t) {
    if (!t) return;
    char* narrow = alloc_ansi_from_wcs(t);
    qe_free(t);
    t = reinterpret_cast<qe_wchar*>(narrow);
  });
  return reinterpret_cast<shell_object_desc*>(o);
}

QE_API int qe_shell_obj_setW(const qe_wchar* path, shell_object* object) {
  if (!path || !object) return -1;
  object->version = QE_SHELL_VERSION;
  const std::vector<uint8_t> bytes = encode_shell_object(*object);
  const int id = qe_creatW(path, 0x600);
  if (id < 0) return -1;
  const int written = qe_write(id, bytes.data(), static_cast<int>(bytes.size()));
  qe_close(id);
  if (written != static_cast<int>(bytes.size())) return -1;
  notify_desktop(path);
  return written;
}

QE_API int qe_shell_obj_setA(const char* path, const shell_object_desc* record) {
  shell_object* o = shell_obj_from_desc(record);
  qe_wchar* wide = widened(path);
  const int r = o && wide ? qe_shell_obj_setW(wide, o) : -1;
  qe_free(wide);
  qe_shell_obj_free(o);
  return r;
}

QE_API void qe_shell_obj_free(void* object) {
  if (!object) return;
  auto* o = static_cast<shell_object*>(object);
  qe_free(o->icon);
  for (qe_wchar* t : {o->name, o->help, o->task_name, o->icon_name, o->options, o->working_dir}) qe_free(t);
  const int slots = std::min(o->name_count, QE_SHELL_LIST_ROOM);
  free_list(reinterpret_cast<void**>(o->names), slots);
  free_list(reinterpret_cast<void**>(o->helps), slots);
  free_list(reinterpret_cast<void**>(o->environ_list), o->environ_count);
  qe_free(o);
}

}  // extern "C"
