// The runtime's error reporter: codes to texts, middleware ranges, and the
// report itself (debug output while the error window cannot be shown).
#include <cstdio>
#include <string>

#include "library/connection/connect.h"
#include "library/hmi/hmi_internal.h"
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
        if (t.code == number) return t.text ? t.text : qe_strerrorA(-1);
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

QE_API int hmi_error_window_open(void) { return 0; }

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
  std::string shown = text;
  // The error window comes with the runtime's windows; a connected task shows
  // its text on the debug output meanwhile.
  if (qe_get_task_table()) shown = window_text(text);
  print(name, shown);
  --rt.error_guard;
  return 1;
}

}  // extern "C"
