// The library's side of the file selector: the file manager's command line,
// the message slot it answers in, preview requests while it runs.
#include "library/desktop/file_selector.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/text/text_internal.h"
#include "library/trace/trace.h"
#include "library/transport/api_area.h"
#include "library/transport/client_state.h"
#include "library/transport/messages.h"
#include "library/transport/transport.h"

namespace qe {
namespace {

constexpr int kCaptionUnits = 1000;
constexpr int kPreviewBytes = 1040;
constexpr auto kRegistration = std::chrono::milliseconds(3000);  // for the file manager to become a task
constexpr int kMarkUnit = 126;   // of the own task entry's name: set while events are handled

struct Settings {
  std::optional<std::u16string> caption;
  std::optional<std::u16string> ext_title;
  std::vector<std::u16string> ext_entries;
  bool ext_list = false;
  int ext_position = -1;
  int preview_type = 0;
  qe_fsel_previewA_fn previewA = nullptr;
  qe_fsel_previewW_fn previewW = nullptr;
};

Settings& settings() {
  static Settings s;
  return s;
}

std::u16string ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

std::u16string number(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld", v);
  return ascii(buf);
}

// Quotes cannot be escaped on the command line: a text pasted between them
// loses its own.
std::u16string quoted(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text)
    if (c != u'"') out += c;
  return out + u"\"";
}

std::u16string text_or_empty(const qe_wchar* t) { return t ? std::u16string(t) : std::u16string(); }

std::vector<std::u16string> split_filters(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(u';', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::vector<std::u16string> filter_list(const void* filters, int count) {
  if (!filters || count == 0) return {};
  if (count == 1 || count == -1) return split_filters(static_cast<const qe_wchar*>(filters));
  std::vector<std::u16string> out;
  const auto* list = static_cast<const qe_wchar* const*>(filters);
  for (int i = 0; i < count; ++i) out.push_back(text_or_empty(list[i]));
  return out;
}

void set_mark(qe_wchar value) {
  if (task_entry* own = client().own_entry) own->name[kMarkUnit] = value;
}

void call_preview(int32_t slot) {
  uint8_t request[kPreviewBytes + 2] = {};
  qe_write_protoA("\fCallPreviewFunction()");
  if (qe_read_message(slot, request, 0, kPreviewBytes, nullptr) < 16) return;
  int32_t w[4];
  std::memcpy(w, request, sizeof w);
  if (w[0] < -2000 || w[0] > 2000) return;
  const auto* path = reinterpret_cast<const qe_wchar*>(request + 16);
  const Settings& s = settings();
  if (s.previewA) {
    char* narrow = alloc_ansi_from_wcs(path);
    s.previewA(narrow ? narrow : "", w[3], w[0], w[1], w[2]);
    qe_free(narrow);
  } else if (s.previewW) {
    s.previewW(path, w[3], w[0], w[1], w[2]);
  }
  qe_write_protoA("\x9dPreview function finished");
}

// Keeps the caller's events going and serves preview requests while the file
// manager `pid` runs.
void wait_for_file_manager(int32_t pid, int32_t slot) {
  // A wake-up may end a sleep early: the clock bounds the wait.
  const auto end = std::chrono::steady_clock::now() + kRegistration;
  while (qe_is_task(pid) == -1 && std::chrono::steady_clock::now() < end) tsleep(10);
  while (qe_is_task(pid) != -1) {
    set_mark(1);
    if (qe_test_event(-1) == 1) {
      // Every waiting event is looked at: a preview request may queue behind
      // another event and must not be lost.
      for (int code; (code = qe_check_event()) != -1;) {
        Qe_event e;
        qe_get_event_info(&e);
        const Settings& s = settings();
        if (code != QE_TASK_MESSAGE || e.from != pid || e.object != -slot || !(s.previewA || s.previewW)) continue;
        if (qe_is_task(pid) == -1) break;
        call_preview(slot);
      }
    } else {
      qe_flush();
      tsleep(0x80000000u | 16);  // 64 ms
    }
    set_mark(0);
  }
  set_mark(0);
}

int32_t read_answer(int32_t slot, qe_wchar* result) {
  const int32_t area = std::max(qe_sizeof_data(), 8);
  std::vector<qe_wchar> answer(size_t(area) / 2 + 1, 0);
  const int32_t got = qe_read_message(slot, answer.data(), 0, area, nullptr);
  answer[std::clamp(got, 0, area) / 2] = 0;
  const size_t n = std::find(answer.begin(), answer.end(), 0) - answer.begin();
  std::copy(answer.begin(), answer.begin() + n + 1, result);
  int32_t index = -1;
  if (n > 0 && qe_read_message(slot, &index, int32_t(2 * (n + 1)), 4, nullptr) != 4) index = -1;
  return index;
}

}  // namespace

FselCommand fsel_command(const qe_wchar* config, const qe_wchar* start, const std::vector<std::u16string>& filters,
                         int flags, int32_t task, int32_t slot) {
  FselCommand c;
  std::u16string& l = c.line;
  l = u"VarnokMan -m -s -flags=" + number(flags) + u" ";
  if (flags & QE_FSEL_MKDIR) l += u"-mkdir ";
  for (const auto& f : filters) l += u"-f=" + quoted(f) + u" ";
  if (filters.empty()) l += u"-f= ";
  l += u"-sa=" + number(flags & QE_FSEL_SHOW_SYMBOLS ? 65 : flags & QE_FSEL_SHOW_TEXT ? 0 : 17) + u" ";
  if (!(flags & QE_FSEL_NO_ICON_CONTENT)) l += u"-i ";
  const std::u16string cfg = text_or_empty(config), dir = text_or_empty(start);
  l += (cfg.size() >= 2 ? u"-z=" + quoted(cfg) : u"") + u" " + (dir.empty() ? u"" : u"-d=" + quoted(dir));
  l += u" -p=" + number(task) + u" -mb=" + number(slot);
  const Settings& s = settings();
  if (s.caption) l += u" -cap=" + quoted(*s.caption);
  else if (flags & QE_FSEL_CAPTION_OPEN) l += u" -co";
  else if (flags & QE_FSEL_CAPTION_SAVE) l += u" -cs";
  else if (flags & QE_FSEL_CAPTION_SELECT_TASK) l += u" -ce";
  c.started = l.size();
  if (s.ext_list) {
    if (s.ext_title) l += u" -est=" + quoted(*s.ext_title);
    if (s.ext_position >= 0) l += u" -esp=" + number(s.ext_position);
    for (const auto& e : s.ext_entries) l += u" -es=" + quoted(e);
  }
  if (s.preview_type != 0) l += u" -preview=" + number(s.preview_type);
  return c;
}

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_fselW(const qe_wchar* config, const qe_wchar* start, const void* filters, int count, qe_wchar* result,
                    int flags) {
  if (!result) return -1;
  if (client().connected) qe_flush();
  char* start8 = alloc_ansi_from_wcs(start ? start : u"");
  qe_write_protoA("\fqe_fsel(%s)", start8 ? start8 : "");
  qe_free(start8);
  const std::u16string previous = result;
  const int32_t slot = qe_alloc_message();
  if (slot == -1) return -1;
  const int r0 = qe_rs_name();

  const FselCommand c = fsel_command(config, start, filter_list(filters, count), flags, getpid(), slot);
  qe_write_message(slot, c.line.data(), 0, int32_t(2 * c.line.size()));
  const std::u16string started = c.line.substr(0, c.started);
  const int pid = qe_systemW(started.c_str(), 2);
  int32_t index = -1;
  if (pid > 0) {
    wait_for_file_manager(pid, slot);
    index = read_answer(slot, result);
  } else {
    result[0] = 0;
  }
  if (r0 != -1) qe__rs_change(r0);
  qe_free_message(slot);
  while (qe_check_event() != -1) {
  }
  int r = 0;
  if (result[0] == 0) std::copy(previous.c_str(), previous.c_str() + previous.size() + 1, result);
  else r = index == -1 ? 1 : int(0x80000000u | uint32_t(index));
  qe_write_protoA("\x9dqe_fsel() = %d", r);
  return r;
}

QE_API int qe_fselA(const char* config, const char* start, const void* filters, int count, char* result, int flags) {
  if (!result) return -1;
  qe_wchar* config16 = config ? alloc_wcs_from_ansi(config) : nullptr;
  qe_wchar* start16 = start ? alloc_wcs_from_ansi(start) : nullptr;
  qe_wchar* single = nullptr;
  qe_wchar** array = nullptr;
  if (filters && count != 0) convert_list_from_ansi(filters, count == 1 ? -1 : count, &single, &array);
  const void* filters16 = count > 1 ? static_cast<const void*>(array) : single;
  std::vector<qe_wchar> buffer(qe_sizeof_data() / 2 + 2000, 0);
  ansi_to_wcs(std::string(result, strnlen(result, 1999)).c_str(), buffer.data());
  const int r = qe_fselW(config16, start16, filters16, count, buffer.data(), flags);
  if (r != -1) {
    buffer[1999] = 0;
    std::string narrow(3 * 2000 + 1, '\0');
    wcs_to_ansi(buffer.data(), narrow.data());
    const size_t n = strnlen(narrow.c_str(), 1999);
    std::memcpy(result, narrow.c_str(), n);
    result[n] = 0;
  }
  qe_free(config16);
  qe_free(start16);
  qe_free(single);
  if (array) qe_free_list(array, count);
  return r;
}

QE_API int qe_fsel_captionW(const qe_wchar* format, ...) {
  if (!format) {
    settings().caption.reset();
    return 0;
  }
  qe_wchar text[kCaptionUnits + 1];
  va_list ap;
  va_start(ap, format);
  format_units(text, kCaptionUnits, 2, format, ap);
  va_end(ap);
  settings().caption = text;
  return 1;
}

QE_API int qe_fsel_captionA(const char* format, ...) {
  if (!format) {
    settings().caption.reset();
    return 0;
  }
  char text[2001];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  qe_wchar* wide = alloc_wcs_from_ansi(text);
  settings().caption = text_or_empty(wide);
  qe_free(wide);
  return 1;
}

QE_API int qe_fsel_ext_selectionW(const qe_wchar* title, const qe_wchar* const* entries, int count, int position) {
  Settings& s = settings();
  s.ext_title = title ? std::optional<std::u16string>(title) : std::nullopt;
  s.ext_entries.clear();
  s.ext_list = count > 0 && entries;
  for (int i = 0; s.ext_list && i < count; ++i) s.ext_entries.push_back(text_or_empty(entries[i]));
  s.ext_position = s.ext_list ? position : -1;
  return count;
}

QE_API int qe_fsel_ext_selectionA(const char* title, const char* const* entries, int count, int position) {
  std::vector<std::u16string> wide;
  std::vector<const qe_wchar*> list;
  for (int i = 0; entries && i < count; ++i) {
    qe_wchar* w = alloc_wcs_from_ansi(entries[i] ? entries[i] : "");
    wide.push_back(text_or_empty(w));
    qe_free(w);
  }
  for (const auto& w : wide) list.push_back(w.c_str());
  qe_wchar* title16 = title ? alloc_wcs_from_ansi(title) : nullptr;
  const int r = qe_fsel_ext_selectionW(title16, entries ? list.data() : nullptr, count, position);
  qe_free(title16);
  return r;
}

QE_API int qe_fsel_previewW(int type, qe_fsel_previewW_fn callback) {
  settings().preview_type = type;
  settings().previewW = callback;
  return type;
}

QE_API int qe_fsel_previewA(int type, qe_fsel_previewA_fn callback) {
  settings().preview_type = type;
  settings().previewA = callback;
  if (!callback) return 0;
  return type == 6 || type == 21 || type == 33 ? 1 : -1;
}

}  // extern "C"
