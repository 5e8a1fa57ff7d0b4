// Text and name queries: object, pool and system texts, help texts, edit
// fields and their character classes, names and the uniqueness of names, and
// the installation directory. Replies are written only inside the requesting
// task's own module and are cut at its end.
#include "text_queries.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "client_args.h"
#include "library/core/heap.h"
#include "library/resources/resources.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/win32/standin_win32.h"
#include "server/vector/value_format.h"
#include "server/objects/language_tables.h"
#include "object_drawing.h"
#include "trees.h"
#include "value_queries.h"

namespace qe {
namespace {

int32_t fail(int32_t word) {
  error_word = word;
  return -1;
}

// The temporary copy get_text_of hands out last.
std::u16string& temporary() {
  static std::u16string t;
  return t;
}

const char16_t* temporary_copy(std::u16string text) {
  temporary() = std::move(text);
  return temporary().c_str();
}

const list_rec* list_of(const obj_rec* r) {
  const RscGlobals& g = rsc();
  if (r->structur < 0 || r->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[r->structur];
}

const ltext_rec* ltext_of(const obj_rec* r) {
  int32_t n = 0;
  const ltext_rec* t = ltext_table(&n);
  return r->structur >= 0 && r->structur < n ? &t[r->structur] : nullptr;
}

std::u16string without_escapes(const char16_t* s) {
  std::u16string out;
  for (; *s; ++s) {
    if (*s == 0xFFFF) {
      for (int k = 0; k < 3 && s[1]; ++k) ++s;
      continue;
    }
    out += *s;
  }
  return out;
}

const char16_t* list_line(const obj_rec* r, int32_t index) {
  list_rec* l = const_cast<list_rec*>(list_of(r));
  const int32_t count = l && l->lines ? l->line_count : 0;
  if (index == -1) index = l ? l->current : -1;
  if (index < 0 || index >= count) {
    error_word = 0x0706610B;
    return nullptr;
  }
  if (r->event_mode == 3 && l->marks) l->marks[index / 8] &= static_cast<uint8_t>(~(1u << (index % 8)));
  const char16_t* line = l->lines[index];
  if (!line) return u"";
  if (r->event_mode == 3 && l->tab_count < 2 && current_task() != input_method_task() &&
      std::char_traits<char16_t>::find(line, wlen(line), 0xFFFF))
    return temporary_copy(without_escapes(line));
  return line;
}

const char16_t* entry_text(const obj_rec* r, int32_t index) {
  int32_t count = 0;
  const RscGlobals& g = rsc();
  if (r->structur >= 0 && r->structur < g.state_desc_count) count = std::max<int32_t>(g.state_descs[r->structur].count, 0);
  if (index == -1) index = cur_state_index(r);
  if (index < 0 || index >= count) {
    error_word = 0x0706560B;
    return nullptr;
  }
  char16_t** t = get_entry_text(r, index);
  return t && *t ? *t : u"";
}

const char16_t* object_text(const obj_rec* r, int32_t number, int32_t index) {
  switch (r->typ) {
    case QE_TEXT: case QE_BTEXT: case QE_SWITCH: case QE_BICON: case QE_FIRSTOBJECT:
    case QE_MAIN_MENU: case QE_SUB_MENU: case QE_ICON: case QE_GROUP_BOX:
      return r->text == -1 ? nullptr : get_obj_text_ptr(r);
    case QE_ETEXT:
      return etext_value(r);
    case QE_L_BOX:
      return list_line(r, index);
    case QE_CANCEL_BOX: case QE_OK_BOX: case QE_CONTINUE_BOX: case QE_YES_BOX: case QE_NO_BOX:
      return standard_button_text(r->typ);
    case QE_I_BOX: {
      const ltext_rec* t = ltext_of(r);
      if (index == -1 && t) index = t->word[3];
      if (!t || !t->lines || index < 0 || index >= t->line_count) return nullptr;
      return t->lines[index] ? t->lines[index] : u"";
    }
    case QE_COMBO_BOX:
      if (index == -1) return etext_value(r);
      return entry_text(r, index);
    case QE_P_BOX: case QE_SELECTION_BOX: case QE_REGISTER:
      return entry_text(r, index);
    default:
      if (number != -1) error_word = 0x0706DC02;
      return nullptr;
  }
}

// Copies `text` to a client address, cut and terminated at the module's end.
bool put_text(const Call& c, int32_t address, std::u16string_view text) {
  const size_t room = client_room(c, address) / sizeof(char16_t);
  if (room == 0) return false;
  const size_t n = std::min(text.size(), room - 1);
  auto* out = static_cast<char16_t*>(c.resolve(address, (n + 1) * sizeof(char16_t)));
  if (!out) return false;
  // Client addresses need not be aligned: bytes are copied.
  const char16_t zero = 0;
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  std::memcpy(out + n, &zero, sizeof zero);
  return true;
}

bool put_name(const Call& c, int32_t address, const char* name) {
  const size_t room = client_room(c, address);
  if (room == 0) return false;
  const size_t n = std::min(name ? std::strlen(name) : 0, room - 1);
  auto* out = static_cast<char*>(c.resolve(address, n + 1));
  if (!out) return false;
  if (n) std::memcpy(out, name, n);
  out[n] = 0;
  return true;
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A spin control without a text: its value index through its format text.
std::u16string spin_text(const obj_rec* r) {
  const auto* s = static_cast<const spin_rec*>(r->ext_rec);
  if (!s) return u"0";
  if (s->text && *s->text) return s->text;
  const int32_t index = s->value[1];
  if (!s->format || !*s->format) return widen(std::to_string(index));
  const ValueFormat f = parse_value_format(s->format);
  return widen(format_value(f.format, index * f.factor + f.offset));
}

}  // namespace

std::u16string reply_form(const char16_t* text) {
  std::u16string out = text ? text : u"";
  std::replace(out.begin(), out.end(), u'\f', u'\t');
  return out;
}

const char16_t* system_text(int32_t kind) {
  const int32_t slot = system_text_slot(kind);
  // START is the server's own; the others are the current language's.
  const char16_t* table = kind == kSystemTextStart ? server_language_table() : current_language_table();
  if (slot >= 0 && table) return table + slot;
  error_word = 0x0716AC02;
  return nullptr;
}

const char16_t* standard_button_text(int16_t type) {
  switch (type) {
    case QE_CANCEL_BOX: return system_text(QE_CANCEL_NUMBER);
    case QE_OK_BOX: return system_text(QE_OK_NUMBER);
    case QE_CONTINUE_BOX: return system_text(QE_CONTINUE_NUMBER);
    case QE_YES_BOX: return system_text(QE_YES_NUMBER);
    case QE_NO_BOX: return system_text(QE_NO_NUMBER);
    default: return nullptr;
  }
}

int32_t system_text_slot(int32_t kind) {
  static constexpr std::pair<int32_t, LanguageText> rows[] = {
      {-5, kTextYes},      {-6, kTextNo},     {-3, kTextOk},    {-2, kTextCancel},
      {-4, kTextContinue}, {-29, kTextRestore}, {-19, kTextMinimise}, {-9, kTextMaximise},
      {-21, kTextMove},    {-10, kTextSize},  {-8, kTextClose}, {kSystemTextStart, kTextStart}};
  for (const auto& [k, slot] : rows)
    if (k == kind) return slot;
  return -1;
}

char16_t** entry_text_block(int32_t tree, int32_t number, int32_t* count) {
  const obj_rec* r = find_obj(tree, number);
  if (!r) return nullptr;
  if (!is_state_type(r->typ)) {
    error_word = 0x07163F02;
    return nullptr;
  }
  const RscGlobals& g = rsc();
  int32_t n = r->structur >= 0 && r->structur < g.state_desc_count ? g.state_descs[r->structur].count : 0;
  if (count) *count = std::max(n, 0);
  return g.entry_texts && n > 0 ? get_entry_text(r, 0) : nullptr;
}

int32_t find_char_class(char16_t c) {
  const RscGlobals& g = rsc();
  for (int32_t i = 0; g.char_classes && i < g.char_class_count; ++i)
    if (g.char_classes[size_t(i) * 256] == c) return i;
  return -1;
}

bool name_in_table(char* const* table, int32_t n, const char* name, int32_t excluded) {
  for (int32_t i = 0; table && i < n; ++i)
    if (i != excluded && table[i] && std::strcmp(table[i], name) == 0) return true;
  return false;
}

bool name_in_pool(const char* name, int32_t excluded) {
  for (int32_t kind : {QE_TEXT_POOL, QE_ICON_POOL, QE_BITMAP_POOL, QE_FONT_POOL}) {
    pool_entry* pool = nullptr;
    int32_t n = 0;
    if (!get_pool(kind, &pool, &n) || !pool) continue;
    for (int32_t i = 0; i < n; ++i)
      if (pool[i].id != excluded && std::strncmp(pool[i].name, name, sizeof pool[i].name) == 0) return true;
  }
  return false;
}

const char16_t* get_text_of(int32_t number, int32_t tree, int32_t index) {
  temporary().clear();
  if (tree == QE_FONT_POOL || tree == QE_TEXT_POOL) {
    const pool_entry* e = find_pool_item(tree, number);
    return e ? static_cast<const char16_t*>(e->data) : nullptr;
  }
  if (tree == QE_BITMAP_POOL || tree == QE_ICON_POOL) {
    error_word = 0x07062902;
    return nullptr;
  }
  if (tree == -1) return system_text(number);
  const obj_rec* r = find_obj(tree, number);
  return r ? object_text(r, number, index) : nullptr;
}

namespace {
// The directory above the one holding the running program, as the platform
// layer takes it for an installation laid out as a build tree ("bin/").
std::string above_program() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string dir(buffer, size_t(n));
  for (int k = 0; k < 2 && dir.rfind('/') != std::string::npos; ++k) dir.resize(dir.rfind('/'));
  return dir;
}
}  // namespace

const std::string& get_rscpath() {
  // Found again only when SARVINT9 names another directory than before.
  static std::string dir, named_by = "\1";
  const char* env = std::getenv("SARVINT9");
  if (named_by != (env ? env : "")) {
    named_by = env ? env : "";
    std::string d = find_install_dir();
    dir = d.empty() ? above_program() : d;
  }
  return dir;
}

namespace {

// The zero-terminated 16-bit text at a client address inside the task's own
// module; false when there is none.
bool client_units(const Call& c, int32_t address, std::u16string* out) {
  return _qe_addr_check(address) && client_wide(c, address, out);
}

// A font argument: -1 the current font, 0xFFFFFF00 and above its low byte.
int32_t font_argument(int32_t font, int32_t current) {
  if (font == -1) return current;
  return uint32_t(font) >= 0xFFFFFF00u ? font & 0xFF : font;
}

// The caption of the first window of task c.arg[1]; 0 when it has none.
int32_t task_caption(Call& c) {
  // The windows grouped with the task's lowest window.
  int32_t any = 0;
  for (const window_rec& r : window_stack())
    if (r.task == c.arg[1] && r.window && !any) any = r.window;
  platform::WindowId windows[50];
  if (!any || get_task_windows(any, windows, 50) < 1) return 0;
  const window_rec* w = find_window_by_handle(int32_t(windows[0]));
  if (!w || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return 0;
  const int32_t task = current_task(), resource = current_rsc();
  set_current_task(w->task);
  rs_change(w->resource);
  const obj_rec* head = w->tree;
  const std::u16string caption = reply_form(head->text == -1 ? nullptr : get_obj_text_ptr(head));
  set_current_task(task);
  rs_change(resource);
  if (_qe_addr_check(c.arg[2]) && !put_text(c, c.arg[2], caption)) return fail_request(kWrongAddress, __LINE__);
  return 1;
}

}  // namespace

namespace handlers {

int32_t get_text(Call& c) {
  const int32_t tree = c.arg[0], number = c.arg[1], out = c.arg[2], index = c.arg[3];
  if (!_qe_addr_check(out)) return fail(0x07070201);
  if (!put_text(c, out, u"")) return fail_request(kWrongAddress, __LINE__);
  if (uint32_t(tree) == 0x8000FF) {
    std::u16string kept = take_kept_input_text();
    if (kept.empty()) return -1;
    put_text(c, out, kept);
    return 0;
  }
  const char16_t* text = get_text_of(number, tree, index);
  std::u16string reply;
  if (text) {
    reply = reply_form(text);
  } else {
    const int32_t saved = error_word;
    const obj_rec* r = tree >= 0 ? find_obj(tree, number) : nullptr;
    if (!r || r->typ != QE_SPIN_CONTROL) return fail(saved);
    error_word = -1;
    reply = reply_form(spin_text(r).c_str());
  }
  if (!reply.empty() && reply.back() == u'\n') reply.pop_back();
  put_text(c, out, reply);
  return 1;
}

int32_t get_text_width(Call& c) {
  std::u16string text;
  if (!client_units(c, c.arg[2], &text)) return -1;
  int32_t height = 0, type = 0;
  get_font_state(&height, &type, nullptr, nullptr);
  const int32_t size = c.arg[0] == -1 ? height : c.arg[0];
  const int32_t saved = error_word;
  error_word = -1;
  LoadFont(std::max(size, 8), nullptr, font_argument(c.arg[1], type));
  const bool loaded = error_word == -1;
  const int32_t width = loaded ? measure_text(text.c_str(), -1, 1) : -1;
  if (loaded) error_word = saved;
  LoadFont(std::max(height, 8), nullptr, type);
  return width;
}

int32_t get_caption(Call& c) {
  if (c.arg[0] == -5) return task_caption(c);
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ != QE_L_BOX && r->typ != QE_FIRSTOBJECT && r->typ != QE_G_BOX && r->typ != QE_I_BOX)
    return fail(0x0707C402);
  const char16_t* text = r->text == -1 ? nullptr : get_obj_text_ptr(r);
  if (_qe_addr_check(c.arg[2]) && !put_text(c, c.arg[2], reply_form(text)))
    return fail_request(kWrongAddress, __LINE__);
  return r->text == -1 ? 0 : 1;
}

int32_t get_obj_help(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  const RscGlobals& g = rsc();
  const bool has = r->help >= 0 && r->help < g.help_count && g.help_texts;
  if (_qe_addr_check(c.arg[2]) && !put_text(c, c.arg[2], has ? reply_form(g.help_texts[r->help]) : u""))
    return fail_request(kWrongAddress, __LINE__);
  return r->help < 0 ? 0 : 1;
}

int32_t get_etext(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ != QE_ETEXT && r->typ != QE_COMBO_BOX) return fail(0x0715DD02);
  const std::u16string texts[3] = {reply_form(etext_value(r)), etext_template(r) ? etext_template(r) : u"",
                                    etext_class_mask(r) ? etext_class_mask(r) : u""};
  for (int k = 0; k < 3; ++k)
    if (_qe_addr_check(c.arg[2 + k]) && !put_text(c, c.arg[2 + k], texts[k]))
      return fail_request(kWrongAddress, __LINE__);
  return 0;
}

int32_t get_etext_valid(Call& c) {
  const int32_t cls = c.arg[0];
  if (cls < '0' || cls > '8') return fail(0x0715B303);
  if (!_qe_addr_check(c.arg[1])) return fail(0x0715B801);
  const int32_t i = find_char_class(char16_t(cls));
  if (i < 0) return -1;
  void* out = c.resolve(c.arg[1], 512);
  if (!out) return fail_request(kWrongAddress, __LINE__);
  std::memcpy(out, rsc().char_classes + size_t(i) * 256, 512);
  return 0;
}

int32_t get_name(Call& c) {
  const int32_t tree = c.arg[0], number = c.arg[1], out = c.arg[2];
  if (!_qe_addr_check(out) || client_room(c, out) == 0) return fail(0x07156901);
  if (tree == QE_VECTOR_OBJECT_POOL || tree == QE_FONT_POOL || tree == QE_ICON_POOL || tree == QE_BITMAP_POOL ||
      tree == QE_TEXT_POOL) {
    const pool_entry* e = find_pool_item(tree, number);
    if (!e) return -1;
    char name[sizeof e->name + 1] = {};
    std::memcpy(name, e->name, sizeof e->name);
    put_name(c, out, name);
    return 0;
  }
  const RscGlobals& g = rsc();
  if (!g.object_names) return fail(0x0715781C);
  struct Fixed {
    int32_t number;
    const char* name;
  };
  static constexpr Fixed fixed[] = {{-20, "QE_WORKAREA"}, {-6, "QE_NO"}, {-5, "QE_YES"},
                                    {-4, "QE_CONTINUE"},  {-3, "QE_OK"}, {-2, "QE_CANCEL"}};
  for (const Fixed& f : fixed)
    if (f.number == number) return put_name(c, out, f.name), 1;
  const obj_rec* r = find_obj(tree, number);
  if (!r) return -1;
  if (r->typ == QE_FIRSTOBJECT) {
    if (g.tree_names && r->name >= 0 && r->name < g.tree_slots() && g.tree_names[r->name])
      put_name(c, out, g.tree_names[r->name]);
  } else if (number >= 0 && number < g.object_name_slots() && g.object_names[number]) {
    put_name(c, out, g.object_names[number]);
  }
  return 1;
}

int32_t check_unique_name(Call& c) {
  const int32_t kind = c.arg[0], excluded = c.arg[1], resource = c.arg[3];
  std::string name;
  if (!client_text(c, c.arg[2], &name)) return 0;
  if (name.size() > 255) name.resize(255);
  RscScope back;
  if (resource >= 0 && resource != current_rsc() && qe::rs_change(resource) < 0) return 0;
  const RscGlobals& g = rsc();
  if ((kind == 0 || kind == -1) && name_in_table(g.tree_names, g.tree_slots(), name.c_str(), excluded)) return 1;
  if ((kind == 1 || kind == -1) && name_in_table(g.object_names, g.object_name_slots(), name.c_str(), excluded))
    return 1;
  if ((kind == 2 || kind == -1) && name_in_pool(name.c_str(), excluded)) return 1;
  return 0;
}

int32_t get_rscpath(Call& c) {
  const std::string& dir = qe::get_rscpath();
  if (_qe_addr_check(c.arg[0])) put_name(c, c.arg[0], dir.c_str());
  return dir.empty() ? -1 : 0;
}

}  // namespace handlers
}  // namespace qe
