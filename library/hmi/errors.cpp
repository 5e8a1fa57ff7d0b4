// The runtime's error reporter: codes to texts, middleware ranges, and the
// report itself: the error window, or the debug output without a server.
#include <cstdio>
#include <string>

#include "library/connection/connect.h"
#include "library/hmi/hmi_internal.h"
#include "library/objects/objects.h"
#include "library/trace/debug_channel.h"
#include "library/transport/api_area.h"

namespace qe::hmi {

namespace {

struct CodeText {
  int32_t code;
  const char* text;  // null: the system's last error text
};
constexpr CodeText kTexts[] = {
    {HMI_ERR_NO_VARIABLE, "Variable doesn't exist"},
    {HMI_ERR_NO_NAME, "Name doesn't exist"},
    {HMI_ERR_TAG_NOT_CLOSED, "Tag not closed"},
    {HMI_ERR_TAG_NOT_OPENED, "Tag closed before opened"},
    {HMI_ERR_LOAD_LIBRARY, nullptr},
    {HMI_ERR_ENTRY_POINT, nullptr},
    {HMI_ERR_WINDOW_NOT_SHOWN, "Can't close window because window isn't displayed yet."},
    {HMI_ERR_LOAD_XML, "Can't load xml file!"},
    {HMI_ERR_NOT_AVAILABLE, "Function not available"},
    {HMI_ERR_CANT_OPEN, "Variable can't be opened"},
    {HMI_ERR_CANT_CLOSE, "Variable can't be closed"},
    {HMI_ERR_CANT_GET_TYPE, "Can't get data type"},
    {HMI_ERR_CANT_GET_VALUE, "Can't get value"},
    {HMI_ERR_CANT_PUT_VALUE, "Can't put value"},
    {HMI_ERR_NOT_OPENED, "Variable not opened"},
};

constexpr int32_t kRange = 999999;
constexpr int32_t kErrorWindow = 2, kErrorNumber = 39, kErrorObject = 79, kErrorText = 49;
constexpr int32_t kOk = -3, kClose = -8, kWindowClosed = -80;

enum class Source { Runtime, Gamma, LogiCad, Silent };

Source source_of(int32_t code, int32_t* number) {
  static const struct {
    int32_t base;
    Source source;
  } kRanges[] = {{HMI_GAMMA_ERROR_BASE, Source::Gamma},
                 {HMI_LOGICAD_ERROR_BASE, Source::LogiCad},
                 {0x30000000, Source::Silent},
                 {0x40000000, Source::Silent}};
  for (const auto& r : kRanges)
    if (code >= r.base - kRange && code <= r.base + kRange) {
      *number = code - r.base;
      return r.source;
    }
  *number = code;
  return Source::Runtime;
}

const char* text_of(Source source, int32_t number) {
  switch (source) {
    case Source::Gamma:
      if (middleware().gc_getErrorDescription) return middleware().gc_getErrorDescription(number);
      return "failed";
    case Source::LogiCad:
      if (middleware().getErrorDescription) return middleware().getErrorDescription(number);
      return "failed";
    case Source::Silent:
      return nullptr;
    case Source::Runtime:
      for (const auto& t : kTexts)
        if (t.code == number) {
          if (t.text) return t.text;
          // A runtime library or entry the loader refused: its reason.
          const bool loading = number == HMI_ERR_LOAD_LIBRARY || number == HMI_ERR_ENTRY_POINT;
          return loading && loader_error_text() ? loader_error_text() : qe_strerrorA(-1);
        }
      return nullptr;
  }
  return nullptr;
}

void print(const char* name, const std::string& text) {
  if (name && *name)
    qe_dll_printf("HMI_Error: %s, %s\n", name, text.c_str());
  else
    qe_dll_printf("HMI_Error: %s\n", text.c_str());
}

// The text the error window shows: with the line of the element the reader
// looked for last, when it is reading.
std::string window_text(const char* text) {
  const ErrorContext& ctx = error_context();
  if (!ctx.text || !ctx.position || ctx.position < ctx.text || ctx.position > ctx.text_end) return text;
  const char* file = ctx.file_name;
  if (!file && runtime().current_project) file = runtime().current_project->file_name;
  char line[64];
  std::snprintf(line, sizeof line, "%d", line_of(ctx.text, ctx.position) + 1);
  return std::string("File: \"") + (file ? file : "") + "\"\\nLine " + line + ":  " + text;
}

bool registered(const hmi_project* p) {
  int32_t n = 0;
  hmi_resource_entry* e = hmi_project_resources(&n);
  for (int32_t i = 0; i < n; ++i)
    if (e[i].project == p) return true;
  return false;
}

// The error window: shown until it is confirmed or closed. No project is
// current meanwhile; one loaded while it was shown is freed afterwards.
void show_error(int32_t code, int32_t number, const char* name, const std::string& shown, const char* text) {
  Runtime& rt = runtime();
  hmi_project* remembered = rt.current_project;
  rt.current_project = nullptr;
  {
    OwnResource own;
    if (own.ok()) {
      // A middleware's number without its offset.
      char digits[32];
      if (number >= 0x10000 && number <= 0xFFFFF)
        std::snprintf(digits, sizeof digits, "0x%lx", static_cast<unsigned long>(number));
      else
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(number));
      qe_set_text_unformatedA(kErrorWindow, kErrorNumber, digits, -1);
      if (name) qe_set_text_unformatedA(kErrorWindow, kErrorObject, name, -1);
      qe_set_text_unformatedA(kErrorWindow, kErrorText, shown.c_str(), -1);
      if (HMI_OpenWindow(kErrorWindow, 0xe0000)) {
        hmi_value number_value{};
        number_value.s32 = code;
        hmi_gui_set_value("HMI.ErrorNumber", &number_value);
        hmi_gui_set_text("HMI.ErrorObject", name ? name : "");
        hmi_gui_set_text("HMI.ErrorText", text);
        // Its close box dismisses it as OK does. Alone on the stack (an
        // error while a project starts) the close would also end the session.
        const int32_t exit_before = rt.exit_flag;
        for (;;) {
          const int event = HMI_WaitForEvent();
          if (event == kOk || event == kClose) {
            if (event == kClose) rt.exit_flag = exit_before;
            if (hmi_find_window(kErrorWindow)) HMI_CloseWindow(kErrorWindow, 0x20000);
            break;
          }
          if (event == kWindowClosed) break;
        }
      }
    }
    hmi_project* meanwhile = rt.current_project;
    own.restore();
    if (meanwhile && meanwhile != remembered && !registered(meanwhile)) XML_FreeStruct(meanwhile);
  }
  rt.current_project = remembered;
}

}  // namespace

// Unlike the names section's room, where a run of line ends counts once, every
// line end here is a line: the writer's empty lines are lines of the file.
int line_of(const char* text, const char* position) {
  int n = 0;
  for (const char* q = text; q < position; ++q)
    if (*q == '\n' || (*q == '\r' && !(q + 1 < position && q[1] == '\n'))) ++n;
  return n;
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_error_window_open(void) {
  const int32_t own = hmi_project_resource_by_name(kOwnResourceName);
  if (own < 0) return 0;
  int32_t n = 0;
  hmi_window_entry* s = hmi_window_stack(&n);
  for (int32_t i = 0; i < n; ++i)
    if (s[i].window_id == kErrorWindow && s[i].resource_id == own) return 1;
  return 0;
}

QE_API int HMI_CheckError(int32_t code, const char* name) {
  if (code == 0) return 0;
  Runtime& rt = runtime();
  if (hmi_error_window_open() || rt.error_guard) return 0;
  int32_t number;
  Source source = source_of(code, &number);
  if (source != Source::Runtime && number == 0) return 0;
  ++rt.error_guard;
  const char* text = text_of(source, number);
  if (!text) {
    rt.error_guard = 0;
    return 0;
  }
  if (!qe_get_task_table()) {
    print(name, text);
    --rt.error_guard;
    return 1;
  }
  show_error(code, number, name, window_text(text), text);
  --rt.error_guard;
  return 1;
}

}  // extern "C"
