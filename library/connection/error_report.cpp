// The failing answer: the server's error record is read, then noted, handed
// to the program's callback, or shown as the API error dialog.
#include "library/connection/error_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/transport/command_table.h"
#include "library/trace/debug_channel.h"
#include "library/connection/connect.h"
#include "library/connection/display_name.h"
#include "library/core/heap.h"
#include "library/connection/last_error.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/dialogs.h"
#include "library/objects/windows.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"

namespace qe {
namespace {

constexpr int32_t kRecordSlot = 300;
constexpr int kLastModule = 44;
constexpr int kLastErrorText = 47;
constexpr int kWideScreen = 600;
constexpr size_t kQuoteCut = 50;
constexpr qe_wchar kCtrlMark = 0xFFFF;
constexpr qe_wchar kLabelOn = 58, kLabelOff = 56;
constexpr int kErrorSymbol = 32779;
constexpr int32_t kDrawDialogbox = 160;

constexpr std::array<const char*, kLastModule + 1> kModules = {
    "",         "main",     "alloc",    "changes",  "deinit",   "f_draw",   "f_redraw", "get_fkt",
    "graphik",  "icon",     "install",  "liste",    "marken",   "obj_draw", "object",   "resource",
    "set_fkt",  "b_event",  "dialog",   "event",    "f_event",  "fehler",   "g_event",  "i_event",
    "input",    "l_event",  "m_event",  "move_box", "p_event",  "s_event",  "t_event",  "w_event",
    "attr",     "bitmap",   "button",   "output",   "slider",   "text_fon", "v_opnwk",  "vector",
    "window",   "ll_w1",    "ll_w2",    "QeLinkC",  "write_to"};

struct ErrorState {
  int mode = 0;
  qe_error_callback callback = nullptr;
  int nesting = 0;
  int quiet = 0;  // the dialog's own look-ups run: their failures are only noted
};

ErrorState& state() {
  static ErrorState s;
  return s;
}

std::u16string widen(const std::string& s) {
  std::u16string out(s.size() + 1, u'\0');
  ansi_to_unicode(s.c_str(), out.data());
  out.resize(static_cast<size_t>(unicode_len(out.c_str())));
  return out;
}

template <typename... Args>
std::u16string format(const char* fmt, Args... args) {
  char buf[300];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return widen(buf);
}

// A label between the text-control sequences that switch its look on and off.
std::u16string label(const char* text) {
  std::u16string s{kCtrlMark, kLabelOn, u'/', u'/'};
  s += widen(text);
  s += std::u16string{kCtrlMark, kLabelOff, u'/', u'/'};
  return s;
}

// The bytes from p to the end of the attached area; 0 outside it.
size_t room_in_area(const void* p) {
  const PseudoMap& m = api_map();
  auto* c = static_cast<const char*>(p);
  if (!m.base() || c < m.base() || c >= m.base() + m.size()) return 0;
  return static_cast<size_t>(m.base() + m.size() - c);
}

// A text behind a server address, read no further than the area's end.
std::u16string text_at(int32_t address, bool narrow) {
  const void* p = api_map().from_pseudo(address, 1);
  size_t room = p ? room_in_area(p) : 0;
  std::u16string out;
  if (narrow) {
    auto* c = static_cast<const char*>(p);
    size_t n = strnlen(c, room);
    return widen(std::string(c, n));
  }
  auto* c = static_cast<const unsigned char*>(p);
  for (size_t k = 0; k + 1 < room; k += 2) {
    auto u = static_cast<qe_wchar>(c[k] | (c[k + 1] << 8));
    if (!u) break;
    out.push_back(u);
  }
  return out;
}

std::u16string argument_text(int32_t command, int position, int32_t value) {
  switch (parameter_letter(static_cast<uint32_t>(command), position)) {
    case 'h': {
      auto v = static_cast<uint32_t>(value);
      if (v < 16) return format("%ld", static_cast<long>(value));
      if (v < 256) return format("0x%02x", v);
      if (v <= 0xffff) return format("0x%04x", v);
      return format("0x%08x", v);
    }
    case 's':
      if (value == 0) return u"NULL";
      if (_qe_addr_check(value)) return text_at(value, true);
      return format("%ld", static_cast<long>(value));
    default:
      return format("%ld", static_cast<long>(value));
  }
}

}  // namespace

const char* error_module_name(int index) {
  return index >= 0 && index <= kLastModule ? kModules[static_cast<size_t>(index)] : "";
}

TextArgument text_argument_of(int32_t command) {
  switch (command) {
    case 30: case 61: case 94: return {0, false};
    case 31: case 43: case 168: case 169: return {0, true};
    case 52: case 141: case 155: case 191: return {2, false};
    case 36: return {2, true};
    case 211: return {4, true};
    default: return {};
  }
}

std::u16string quote_text(const std::u16string& text) {
  std::u16string q = u"\"" + text + u"\"";
  if (q.size() > kQuoteCut) q = q.substr(0, kQuoteCut) + u"...\"";
  return q;
}

ErrorContext current_error_context() {
  ErrorContext c;
  c.display = display_name();
  c.pid = static_cast<long>(qe_dll_getpid());
  c.task = client().task_name;
  int32_t own = qe_get_task_table_id();
  task_entry* table = qe_get_task_table();
  if (table && own >= 0 && own < qe_get_max_tasks()) {
    char name[400];
    unicode_to_ansi(table[own].name, name);
    c.task = name;
    c.display.assign(table[own].display, strnlen(table[own].display, sizeof table[own].display));
    c.resource = table[own].current_resource;
  }
  if (!client().connected) return c;
  ErrorState& s = state();
  ++s.quiet;
  int width = 0, height = 0;
  if (qe_get_screen_size(&width, &height) >= 0 && width > 0) c.screen_width = width;
  char file[2048];
  if (c.resource != -1 && qe_get_rsc_string(static_cast<int>(c.resource), file) >= 0) c.resource_file = file;
  --s.quiet;
  return c;
}

std::u16string error_dialog_text(const ErrorContext& context, const qe_error_record* record,
                                 const int32_t* args, int text_index, const qe_wchar* quoted,
                                 const qe_wchar* function_text, const qe_wchar* error_text) {
  const bool wide = context.screen_width >= kWideScreen;
  std::u16string t = label("Sarvint9 API error message") + u"\n\n";
  if (wide) t += label("Display: ") + format("%s\n", context.display.c_str());
  t += label("Task: ");
  if (!wide) t += format("%ld, ", context.pid);
  t += widen(context.task) + u"\n";
  if (wide) t += label("Task-ID: ") + format("%ld\n", context.pid);
  if (record) {
    long resource = context.resource;
    std::string file = resource == -1 || context.resource_file.empty() ? "no" : context.resource_file;
    t += label("Resource: ");
    if (!wide) t += format("%ld, ", resource);
    t += widen(file) + u"\n";
    if (wide) t += label("Resource-ID: ") + format("%ld\n", resource);
  }
  t += label("Function: ");
  if (function_text) {
    t += function_text;
  } else if (record) {
    const int32_t command = record->command;
    const std::string name = command >= 0 && command < QE_COMMAND_COUNT ? function_name(static_cast<uint32_t>(command)) : "";
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
      t += format("unknown function (%ld)\n", static_cast<long>(command));
    } else {
      t += widen(name) + u"(";
      const int32_t* a = args ? args : record->args;
      int n = std::clamp(record->count, 0, QE_ERROR_RECORD_ARGS);
      for (int i = 0; i < n; ++i) {
        t += i == text_index && quoted ? std::u16string(quoted) : argument_text(command, i, a[i]);
        t += u",";
      }
      if (n > 0) t.back() = u')';
      else t += u")";
      t += u"\n";
    }
  }
  if (!record) {
    // A failure the library found itself: the caller's text says what.
    if (error_text) t += error_text;
    return t;
  }
  const int number = record->error & 0xff;
  if (number > kLastErrorText) return t;
  const int module = (record->error >> 24) & 0xff;
  const long line = (record->error >> 8) & 0xffff;
  t += label("Error: ") + widen(function_name(QE_ERROR_TEXT_BASE + static_cast<uint32_t>(number))) + u"\n";
  if (module > kLastModule)
    t += label("Server log: ") + format("0x%lx", static_cast<unsigned long>(static_cast<uint32_t>(record->error)));
  else
    t += label("File: ") + format("%s+%ld", error_module_name(module), line);
  if (error_text) {
    t += error_text;
  } else if (record->os_error != 0) {
    t += u"\n" + label("OS errno: ") + format("%ld, %s", static_cast<long>(record->os_error), record->os_text);
  }
  return t;
}

std::string plain_text(const std::u16string& text) {
  std::u16string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kCtrlMark) {
      i += 3;
      continue;
    }
    plain.push_back(text[i]);
  }
  std::string out(plain.size() * 3 + 1, '\0');
  unicode_to_ansi(plain.c_str(), out.data());
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool read_error_record(qe_error_record* out) {
  *out = qe_error_record{};
  task_module* server = api_task_module(0);
  int32_t data = qe_sizeof_data();
  if (!server || data <= 0) return false;
  auto* area = reinterpret_cast<const char*>(server) + sizeof(task_module) + qe_sizeof_event();
  const int32_t slots = data / 4;
  auto slot = [&](int32_t k) {
    int32_t v = 0;
    if (k >= 0 && k < slots) std::memcpy(&v, area + 4 * k, sizeof v);
    return v;
  };
  out->command = slot(kRecordSlot);
  out->error = slot(kRecordSlot + 1);
  out->count = std::clamp(slot(kRecordSlot + 2), 0, QE_ERROR_RECORD_ARGS);
  for (int32_t i = 0; i < out->count; ++i) out->args[i] = slot(kRecordSlot + 3 + i);
  out->os_error = slot(kRecordSlot + 3 + out->count);
  const int64_t text_at = 4 * int64_t{kRecordSlot + 4 + out->count};
  if (text_at < data) {
    size_t n = strnlen(area + text_at, std::min<size_t>(sizeof out->os_text - 1, static_cast<size_t>(data - text_at)));
    std::memcpy(out->os_text, area + text_at, n);
  }
  return true;
}

int error_dialog_nesting() { return state().nesting; }

namespace {

int32_t g_kill_task_word = -1;

int error_box(const qe_wchar* text, ...) {
  va_list none;
  va_start(none, text);
  const int answer = __qe_dialogbox(text, 1, kErrorSymbol, QE_BOX_CANCEL, QE_BOX_CONTINUE, -1, none);
  va_end(none);
  return answer;
}

// Cancel: a local task leaves and ends; a display-link task, or one the table
// does not hold, has the index reached noted and goes on.
void cancel_task() {
  task_entry* table = qe_get_task_table();
  const int32_t max = table ? qe_get_max_tasks() : 0;
  const int32_t pid = qe_dll_getpid();
  int32_t index = 1;
  while (index < max && table[index].pid != pid) ++index;
  if (index < max && table[index].link_owner == -1) {
    qe_deinit_appl();
    // The user broke the program off: a failure, never reported as success.
    fatal_exit(1);
  }
  if (qe_kill_tasK) *qe_kill_tasK = index;
}

// Shows the dialog text in the message box with Cancel and Continue; a box
// that cannot be drawn leaves the text on the debug output.
void show_error_dialog(const std::u16string& text) {
  // Requests of the box itself that fail are only noted: another box for
  // them would fail the same way, over and over.
  ErrorState& s = state();
  ++s.quiet;
  const int formatting = qe_set_text_formating(-1);
  qe_set_text_formating(0);
  const int answer = error_box(text.c_str());
  if (formatting & 1) qe_set_text_formating(1);
  --s.quiet;
  if (answer == QE_CANCEL_BOX) cancel_task();
  const bool answered = answer <= QE_CANCEL_BOX && answer >= QE_NO_BOX;
  if (!answered) qe_dll_printf("%s\n", plain_text(text).c_str());
}

}  // namespace

void file_id_error_dialog(const char* function_text, const char* message) {
  // Only a connected client task shows it; the server and unconnected
  // programs have the protocol line alone.
  if (!client().connected || qe_get_task_table_id() < 1) return;
  ErrorState& s = state();
  if (s.quiet > 0) return;
  ++s.nesting;
  const std::u16string function = widen(function_text) + u"\n";
  const std::u16string error = label("Error: ") + widen(message);
  std::u16string text =
      error_dialog_text(current_error_context(), nullptr, nullptr, -1, nullptr, function.c_str(), error.c_str());
  show_error_dialog(text);
  --s.nesting;
}

int32_t api_error_message(request_header* reply) {
  ErrorState& s = state();
  qe_error_record record;
  read_error_record(&record);
  if (s.quiet > 0) {
    reply->count = -1;
    return -1;
  }
  if (s.mode & QE_ERROR_NOTE) {
    qe_set_last_error(record.error & 0xffff);
    reply->count = -1;
    return -1;
  }
  qe_write_protoA("%cqe_error_message()", QE_PROTO_ENTRY);
  ++s.nesting;
  TextArgument ta = text_argument_of(record.command);
  std::u16string quoted;
  bool has_quote = ta.index >= 0 && ta.index < record.count && _qe_addr_check(record.args[ta.index]);
  if (has_quote) quoted = quote_text(text_at(record.args[ta.index], ta.narrow));
  std::u16string text = error_dialog_text(current_error_context(), &record, nullptr, has_quote ? ta.index : -1,
                                          has_quote ? quoted.c_str() : nullptr, nullptr, nullptr);
  int32_t result = kFailureAfterDialog;
  if ((s.mode & QE_ERROR_CALLBACK) && s.callback) {
    qe_error_record copy = record;
    s.callback(&copy);
    reply->count = -1;
    result = -1;
  } else if (record.command == kDrawDialogbox) {
    // The box itself failed: another box would fail the same way.
    qe_dll_printf("%s\n", plain_text(text).c_str());
  } else {
    show_error_dialog(text);
  }
  --s.nesting;
  if (result == kFailureAfterDialog) qe_write_protoA("%creturn = %ld", QE_PROTO_EXIT, static_cast<long>(result));
  return result;
}

void restore_error_action(int mode) { state().mode = mode; }

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int32_t* qe_kill_tasK = &g_kill_task_word;

QE_API int qe_error_action(int mode, qe_error_callback callback) {
  ErrorState& s = state();
  int previous = s.mode;
  if (mode == -1) return previous;
  s.mode = mode;
  if (mode & QE_ERROR_CALLBACK) s.callback = callback;
  return previous;
}

QE_API qe_wchar* api_error_text(const qe_error_record* record, const int32_t* args, int text_index,
                                const qe_wchar* quoted, const qe_wchar* function_text,
                                const qe_wchar* error_text) {
  std::u16string t =
      error_dialog_text(current_error_context(), record, args, text_index, quoted, function_text, error_text);
  auto* block = static_cast<qe_wchar*>(qe_alloc(static_cast<long>((t.size() + 1) * sizeof(qe_wchar))));
  if (!block) return nullptr;
  std::memcpy(block, t.c_str(), (t.size() + 1) * sizeof(qe_wchar));
  return block;
}

}  // extern "C"
