// Reading a project file: loading its bytes (file or clipboard module), then
// root, models, names, the main program and the windows, in this order.
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/connection/connect.h"
#include "library/files/files.h"
#include "library/hmi/hmi_internal.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/trace/trace.h"

namespace qe::hmi {

ErrorContext& error_context() {
  static ErrorContext ctx;
  return ctx;
}

namespace {

// The file's bytes, NUL-terminated, in a heap block freed on scope exit.
struct Buffer {
  char* data = nullptr;
  ~Buffer() {
    if (data) qe_free(data);
  }
};

// Writes a NUL at p for the scope and puts the byte back.
class Cut {
 public:
  explicit Cut(const char* p) : p_(const_cast<char*>(p)), saved_(p ? *p : 0) {
    if (p_) *p_ = 0;
  }
  ~Cut() {
    if (p_) *p_ = saved_;
  }
  Cut(const Cut&) = delete;
  Cut& operator=(const Cut&) = delete;

 private:
  char* p_;
  char saved_;
};

bool read_fd(int fd, Buffer* out) {
  long size = qe_get_size(fd);
  if (size < 0 || size >= 0x7ffffff0L) return false;
  out->data = static_cast<char*>(qe_alloc(size + 1));
  if (!out->data) return false;
  long got = 0;
  while (got < size) {
    int n = qe_read(fd, out->data + got, static_cast<int>(size - got));
    if (n <= 0) break;
    got += n;
  }
  out->data[got] = 0;
  return true;
}

bool read_file(const qe_wchar* path, Buffer* out) {
  int fd = qe_openW(path, QE_FILE_READ);
  bool relative = path[0] != '/' && !(path[0] && path[1] == ':');
  if (fd < 0 && relative) {
    qe_wchar base[2048];
    if (qe_get_sarvint9_pathW(base) == 0) {
      std::u16string full(base);
      full += u"/RSC/";
      full += path;
      fd = qe_openW(full.c_str(), QE_FILE_READ);
    }
  }
  if (fd < 0) return false;
  bool ok = read_fd(fd, out);
  qe_close(fd);
  return ok;
}

// The clipboard module: a 32-bit length, then the text. The length is
// believed only as far as the module reaches.
bool read_clipboard(Buffer* out) {
  const char* kName = "VariableClipboard";
  auto* view = static_cast<const char*>(qe_shared_memory_open(kName));
  if (!view) return false;
  long size = module_size(kName);
  int32_t length = 0;
  if (size >= 4) std::memcpy(&length, view, 4);
  long room = size >= 4 ? size - 4 : 0;
  long n = length < 0 ? 0 : (length > room ? room : length);
  out->data = static_cast<char*>(qe_alloc(n + 1));
  if (out->data && n) std::memcpy(out->data, view + 4, static_cast<size_t>(n));
  qe_shared_memory_close(kName);
  return out->data != nullptr;
}

void read_root(hmi_project* p, const char* text) {
  p->flags &= ~0x1f00u;
  const char *s, *e;
  if (XML_FindTag("Sarvint9:HMI", text, &s, &e)) {
    const char* gt = std::strchr(s, '>');
    Cut cut(gt);
    std::string name;
    if (name_attribute(s, nullptr, &name)) p->project_name = dup_text(name);
    p->flags |= HMI_PROJECT_OWN;
  } else if (std::strstr(text, "<gamma:system")) {
    p->flags |= HMI_PROJECT_GAMMA_SYSTEM;
  } else if (std::strstr(text, "<gamma:project")) {
    p->flags |= HMI_PROJECT_GAMMA;
  } else {
    for (const char* w : {"logiCAD", "logicad", "LogiCAD", "LOGICAD"})
      if (std::strstr(text, w)) p->flags |= HMI_PROJECT_LOGICAD;
  }
}

void read_models(hmi_project* p, const char* text) {
  const char *s, *e;
  for (const char* at = text; XML_FindTag("model", at, &s, &e); at = e) {
    hmi_model* m = append(&p->models, &p->model_count);
    if (!m) return;
    std::string v;
    {
      Cut cut(std::strchr(s, '>'));
      m->class_name = dup_text(attribute(s, nullptr, "class=", &v) ? v : std::string("Local"));
      m->name = dup_text(name_attribute(s, nullptr, &v) ? v : std::string("Variables"));
      if (attribute(s, nullptr, "address=", &v)) m->address = dup_text(v);
      if (attribute(s, nullptr, "port=", &v)) m->port = decimal(v);
    }
    Cut cut(e);
    xml_read_model_nodes(m, const_cast<char*>(s));
  }
}

// ---- names ----

bool add_entry(hmi_project* p, const std::string& name, int32_t window, int32_t object) {
  if (p->name_count >= p->name_room) {
    int32_t room = p->name_room > 0 ? p->name_room * 2 : 16;
    void* grown = qe_realloc(p->names, static_cast<long>(p->name_room) * static_cast<long>(sizeof(name_entry)),
                             static_cast<long>(room) * static_cast<long>(sizeof(name_entry)));
    if (!grown) return false;
    p->names = static_cast<name_entry*>(grown);
    p->name_room = room;
  }
  name_entry& n = p->names[p->name_count++];
  std::memset(&n, 0, sizeof n);
  // Longer names are cut to the entry's 63 characters.
  std::memcpy(n.name, name.data(), name.size() < 63 ? name.size() : 63);
  n.resource_id = qe_rs_name();
  n.window_id = window;
  n.object_id = object;
  return true;
}

void read_defines(hmi_project* p, const char* text, int32_t parent) {
  const char *s, *e;
  for (const char* at = text; XML_FindTag("define", at, &s, &e); at = e) {
    Cut cut(e);
    std::string name, id;
    if (name_attribute(s, nullptr, &name) && attribute(s, nullptr, "id=", &id)) add_entry(p, name, parent, decimal(id));
  }
}

int32_t line_breaks(const char* s, const char* e) {
  int32_t n = 0;
  for (const char* q = s; q < e; ++q) {
    if (*q != '\r' && *q != '\n') continue;
    ++n;
    while (q + 1 < e && (q[1] == '\r' || q[1] == '\n')) ++q;
  }
  return n;
}

void read_names(hmi_project* p, const char* text) {
  const char *ns, *ne;
  if (!XML_FindTag("names", text, &ns, &ne)) return;
  Cut section(ne);
  int32_t room = line_breaks(ns, ne);
  if (room > 0) {
    p->names = static_cast<name_entry*>(qe_calloc(room, sizeof(name_entry)));
    p->name_room = p->names ? room : 0;
  }
  static const struct {
    const char* cls;
    const char* name;
    int32_t id;
  } kPools[] = {{"text", "QE_TEXT_POOL", QE_TEXT_POOL_ID},
                {"bitmap", "QE_BITMAP_POOL", QE_BITMAP_POOL_ID},
                {"vector", "QE_VECTOR_OBJECT_POOL", QE_VECTOR_OBJECT_POOL_ID},
                {"icon", "QE_ICON_POOL", QE_ICON_POOL_ID}};
  bool found = false;
  const char *s, *e;
  for (const char* at = ns; XML_FindTag("pool", at, &s, &e); at = e) {
    found = true;
    Cut cut(e);
    std::string cls, name;
    int32_t id = -1;
    {
      Cut head(std::strchr(s, '>'));
      attribute(s, nullptr, "class=", &cls);
    }
    for (const auto& pool : kPools)
      if (cls == pool.cls) name = pool.name, id = pool.id;
    add_entry(p, name, id, -1);
    read_defines(p, s, id);
  }
  for (const char* at = ns; XML_FindTag("window", at, &s, &e); at = e) {
    found = true;
    Cut cut(e);
    std::string name, id;
    {
      Cut head(std::strchr(s, '>'));
      if (!name_attribute(s, nullptr, &name) || !attribute(s, nullptr, "id=", &id)) continue;
    }
    add_entry(p, name, decimal(id), -1);
    read_defines(p, s, decimal(id));
  }
  if (!found) read_defines(p, ns, -1);
}

// ---- program ----

void read_actions(hmi_project* p, const char* text, program_action** list, int32_t* count) {
  const char *s, *e;
  for (const char* at = text; XML_FindTag("action", at, &s, &e); at = e) {
    Cut cut(e);
    program_action a;
    if (!read_program_action(p, s, nullptr, &a)) continue;
    program_action* slot = append(list, count);
    if (!slot) {
      XML_FreeAction(&a);
      return;
    }
    *slot = a;
  }
}

void read_list(hmi_project* p, const char* text, const char* element, program_action** list, int32_t* count) {
  const char *s, *e;
  if (!XML_FindTag(element, text, &s, &e)) return;
  Cut cut(e);
  read_actions(p, s, list, count);
}

void read_task(hmi_project* p, const char* main_text) {
  const char *s, *e;
  if (!XML_FindTag("task", main_text, &s, &e)) return;
  Cut cut(e);
  p->task = static_cast<hmi_task*>(qe_alloc(sizeof(hmi_task)));
  if (!p->task) return;
  p->task->icon_id = -1;
  std::string v;
  if (attribute(main_text, nullptr, "name=", &v)) {
    p->task->name = static_cast<qe_wchar*>(qe_alloc(static_cast<long>((v.size() + 1) * sizeof(qe_wchar))));
    if (p->task->name) utf8_to_wcs(v.c_str(), p->task->name);
  }
  if (attribute(main_text, nullptr, "icon=", &v)) {
    p->task->icon_name = dup_text(v);
    p->task->icon_id = XML_NameToID(p, v.c_str());
  }
}

void read_main(hmi_project* p, const char* text) {
  const char *s, *e;
  if (!XML_FindTag("main", text, &s, &e)) return;
  Cut cut(e);
  read_task(p, s);
  p->cycle = 50;
  p->delay = 250;
  p->delay_interval = 25;
  std::string v;
  if (XML_FindTag("timing", s, nullptr, nullptr)) {
    if (attribute(s, nullptr, "cycle=", &v)) p->cycle = decimal(v);
    if (attribute(s, nullptr, "delay=", &v)) {
      p->delay = decimal(v);
      p->flags |= HMI_PROJECT_DELAY_GIVEN;
    }
    if (attribute(s, nullptr, "delayinterval=", &v)) p->delay_interval = decimal(v);
  }
  if (XML_FindTag("initial", s, nullptr, nullptr))
    read_list(p, s, "initial", &p->initial, &p->initial_count);
  else
    read_actions(p, s, &p->initial, &p->initial_count);
  read_list(p, s, "loop", &p->loop, &p->loop_count);
  read_list(p, s, "final", &p->final, &p->final_count);
}

void read_object(hmi_project* p, hmi_window* w, const char* s) {
  std::string name;
  {
    Cut head(std::strchr(s, '>'));
    if (!name_attribute(s, nullptr, &name)) return;
  }
  hmi_object* o = append(&w->objects, &w->object_count);
  if (!o) return;
  o->name = dup_text(name);
  o->resource_id = w->resource_id;
  o->window_id = w->window_id;
  o->object_id = XML_NameToID(p, name.c_str());
  const char *as, *ae;
  for (const char* at = s; XML_FindTag("action", at, &as, &ae); at = ae) {
    Cut cut(ae);
    data_node n;
    if (!read_object_action(p, o, as, nullptr, &n)) continue;
    data_node* slot = append(&o->references, &o->reference_count);
    if (!slot) {
      free_node_texts(&n);
      return;
    }
    *slot = n;
  }
}

void read_window(hmi_project* p, const char* s) {
  std::string name, v;
  if (!name_attribute(s, nullptr, &name) || std::strstr(s, "define name")) return;
  hmi_window* w = append(&p->windows, &p->window_count);
  if (!w) return;
  w->name = dup_text(name);
  w->resource_id = qe_rs_name();
  w->window_id = XML_WindowNameToID(p, name.c_str());
  if (attribute(s, nullptr, "movable=", &v)) {
    if (v == "if smaller") w->flags |= HMI_WINDOW_MOVABLE_IF_SMALLER;
    if (v == "enabled") w->flags |= HMI_WINDOW_MOVABLE;
    if (v == "disabled") w->flags |= HMI_WINDOW_FIXED;
  }
  if (attribute(s, nullptr, "show=", &v) && v == "maximized") w->flags |= HMI_WINDOW_MAXIMIZED;
  read_list(p, s, "initial", &w->initial, &w->initial_count);
  read_list(p, s, "loop", &w->loop, &w->loop_count);
  read_list(p, s, "final", &w->final, &w->final_count);
  const char *os, *oe;
  for (const char* at = s; XML_FindTag("object", at, &os, &oe); at = oe) {
    Cut cut(oe);
    read_object(p, w, os);
  }
}

void read_windows(hmi_project* p, const char* text) {
  const char *ps, *pe;
  if (!XML_FindTag("program", text, &ps, &pe)) return;
  Cut program(pe);
  const char *s, *e;
  // From the program on: the names section before it lists windows too.
  for (const char* at = ps; XML_FindTag("window", at, &s, &e); at = e) {
    Cut cut(e);
    read_window(p, s);
  }
}

hmi_project* read_project(const qe_wchar* path, char* text) {
  auto* p = static_cast<hmi_project*>(qe_alloc(sizeof(hmi_project)));
  if (!p) return nullptr;
  if (path) {
    int was = qe_set_utf8(1);
    p->file_name = qe_alloc_mb_filename_from_wcs(path);
    qe_set_utf8(was);
  }
  ErrorContext saved = error_context();
  ErrorContext& ctx = error_context();
  ctx.text = text;
  ctx.text_end = text + std::strlen(text);
  ctx.position = nullptr;
  if (!saved.text) ctx.file_name = p->file_name;
  read_root(p, text);
  read_models(p, text);
  read_names(p, text);
  read_main(p, text);
  read_windows(p, text);
  if (p->model_count == 0) xml_read_model_data(p, text);
  ctx = saved;
  return p;
}

}  // namespace

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API hmi_project* XML_ReadFileW(const qe_wchar* path) {
  char* shown = path ? temp_wcs_to_ansi(path) : nullptr;
  qe_write_protoA("\fXML_ReadFile(%s)", shown ? shown : "(null)");
  Buffer text;
  bool ok = path ? read_file(path, &text) : read_clipboard(&text);
  if (!ok) {
    if (path) qe_write_protoA("XML_ReadFile() failed, \"%s\"", qe_strerrorA(-1));
    qe_write_protoA("\x9dXML_ReadFile() = 0x%x\n", 0u);
    return nullptr;
  }
  hmi_project* p = read_project(path, text.data);
  qe_write_protoA("\x9dXML_ReadFile() = 0x%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return p;
}

QE_API hmi_project* XML_ReadFileA(const char* path) {
  if (!path) return XML_ReadFileW(nullptr);
  qe_wchar* wide = alloc_wcs_from_ansi(path);
  if (!wide) return nullptr;
  hmi_project* p = XML_ReadFileW(wide);
  qe_free(wide);
  return p;
}

}  // extern "C"
