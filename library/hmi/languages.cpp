// The languages of a project: the language directories beside its resource,
// their language.cfg files, the switch of the server, the task and the
// projects to one of them, and the popup that lets the user choose.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/hmi/hmi_internal.h"
#include "library/images/bitmap.h"
#include "library/images/bitmap_internal.h"
#include "library/images/icon.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/languages.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "library/trace/debug_channel.h"
#include "library/trace/trace.h"

namespace qe::hmi {

namespace {

// A language.cfg is read into 20,000 bytes of 16-bit text; the last unit
// stays 0.
constexpr size_t kAreaBytes = 20000;
constexpr size_t kAreaUnits = kAreaBytes / 2 - 1;
// Flag icons are a few kilobytes; a larger file is no flag.
constexpr long kLargestIcon = 1 << 20;
constexpr size_t kLongestCode = 19;

constexpr const char* kMonthKeys[12] = {"JANUARY:", "FEBRUARY:", "MARCH:",     "APRIL:",   "MAY:",      "JUNE:",
                                        "JULY:",    "AUGUST:",   "SEPTEMBER:", "OCTOBER:", "NOVEMBER:", "DECEMBER:"};
constexpr const char* kDayKeys[7] = {"SUNDAY:",   "MONDAY:", "TUESDAY:", "WEDNESDAY:",
                                     "THURSDAY:", "FRIDAY:", "SATURDAY:"};
constexpr const char* kDefaultFormats[4] = {"mm-dd-yyyy", "Mon dd, yyyy", "Day, Month dd, yyyy", "Month, dd, yyyy"};

// The popup of the runtime's own resource: its window and its template button.
constexpr int32_t kPopup = 4, kTemplate = 19;
constexpr int32_t kIconButton = 10, kIcon = 20;
constexpr int32_t kWindowClosed = -80;
constexpr int kNoPopupFrame = 128;

struct Cache {
  bool made = false;
  // The folder and resource the languages were found for.
  std::string dir, base;
  std::vector<hmi_language> languages;
};
Cache& cache() {
  static Cache c;
  return c;
}

// On the debug output: a message box would stop the runtime, even while it
// loads its own resource for the error window.
void report(const std::string& text) { qe_dll_printf("%s\n", text.c_str()); }

// The key's value from position `from` on; the 1-based position of the key, or 0.
int value_at(const std::u16string& text, size_t from, const char* key, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  if (!key || !*key || !out || size <= 0) return 0;
  const std::u16string wide(key, key + std::strlen(key));
  const size_t at = text.find(wide, from);
  if (at == std::u16string::npos) return 0;
  size_t begin = at + wide.size(), end = begin;
  while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' && text[end] != u'"' && text[end] != 0) ++end;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  const std::u16string value = text.substr(begin, end - begin);
  std::string utf8(value.size() * 3 + 1, '\0');
  wcs_to_utf8(value.c_str(), utf8.data());
  size_t n = std::strlen(utf8.c_str());
  // Cut at a character, never inside one.
  if (n > static_cast<size_t>(size - 1)) {
    n = static_cast<size_t>(size - 1);
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, utf8.data(), n);
  out[n] = 0;
  return static_cast<int>(at) + 1;
}

// The file's text as 16-bit units, at most the work area's.
std::u16string decode(const unsigned char* b, size_t size) {
  std::u16string text;
  if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool little = b[0] == 0xFF;
    // An odd last byte is no unit.
    const size_t units = std::min((size - 2) / 2, kAreaUnits);
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
      const unsigned char lo = b[2 + 2 * i + (little ? 0 : 1)], hi = b[2 + 2 * i + (little ? 1 : 0)];
      text.push_back(static_cast<char16_t>(lo | hi << 8));
    }
  } else {
    const bool utf8 = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
    const size_t skip = utf8 ? 3 : 0;
    const std::string bytes(reinterpret_cast<const char*>(b) + skip, size - skip);
    std::u16string wide(bytes.size() + 1, u'\0');
    if (utf8)
      utf8_to_wcs(bytes.c_str(), wide.data());
    else
      mb_to_wcs(bytes.c_str(), wide.data());
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    text = wide.substr(0, kAreaUnits);
  }
  // The text ends at its first 0, as the work area would.
  if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  return text;
}

template <size_t N>
void copy_text(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool read_file(int fd, std::vector<unsigned char>* out, size_t most) {
  const long size = qe_get_size(fd);
  if (size < 0) return false;
  out->resize(std::min(static_cast<size_t>(size), most));
  size_t have = 0;
  while (have < out->size()) {
    const int n = qe_read(fd, out->data() + have, static_cast<int>(out->size() - have));
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  out->resize(have);
  return true;
}

// The first loaded project that is not the runtime's own resource.
const hmi_resource_entry* first_project() {
  int32_t n = 0;
  hmi_resource_entry* e = hmi_project_resources(&n);
  for (int32_t i = 0; i < n; ++i)
    if (e[i].project && (!e[i].name || std::strcmp(e[i].name, kOwnResourceName) != 0)) return &e[i];
  return nullptr;
}

std::string without_extension(std::string name) {
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Flag.ico of a language, kept only when it is an icon file whole.
void read_flag(const std::string& dir, const char* code, hmi_language* language) {
  const int fd = hmi_open_language_file(dir.c_str(), code, "Flag.ico");
  if (fd < 0) {
    report("Missing " + dir + code + "/Flag.ico");
    return;
  }
  std::vector<unsigned char> bytes;
  const bool ok = read_file(fd, &bytes, kLargestIcon);
  qe_close(fd);
  if (!ok || bytes.empty()) return;
  const int64_t stated = qe::image::stated_size(bytes.data(), bytes.size());
  if (qe::image::image_type(bytes.data(), bytes.size()) != QE_IMAGE_ICON_FILE || stated <= 0 ||
      stated > static_cast<int64_t>(bytes.size()))
    return;
  language->flag_icon = qe_alloc(static_cast<long>(bytes.size()));
  if (!language->flag_icon) return;
  std::memcpy(language->flag_icon, bytes.data(), bytes.size());
  language->flag_icon_size = static_cast<int32_t>(bytes.size());
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// The base name of the first loaded resource's file.
std::string resource_base(const std::string& file) {
  const hmi_resource_entry* first = first_project();
  return without_extension(first && first->name && *first->name ? first->name : file);
}

void make_cache(const std::string& dir, const std::string& base) {
  Cache& c = cache();
  drop_language_cache();
  c.dir = dir;
  c.base = base;
  file_list_entryA* dirs = nullptr;
  int count = 0;
  if (qe_get_file_listA(dir.c_str(), nullptr, 0, -1, -1, &dirs, nullptr, &count, nullptr, -1) < 0) count = 0;
  for (int i = 0; dirs && i < count; ++i) {
    const char* code = dirs[i].name;
    if (!code || std::strlen(code) > kLongestCode || qe_get_lang_id(code) == -1) continue;
    const std::string text_file = dir + "/" + code + "/" + base + ".txt";
    if (access(text_file.c_str(), F_OK) != 0) continue;
    const int fd = hmi_open_language_file((dir + "/").c_str(), code, "language.cfg");
    if (fd < 0) {
      report("Missing " + text_file);
      continue;
    }
    std::vector<unsigned char> bytes;
    const bool ok = read_file(fd, &bytes, kAreaBytes);
    qe_close(fd);
    hmi_language language{};
    if (!ok) continue;
    read_language_cfg(bytes.data(), bytes.size(), &language);
    copy_text(language.directory, code);
    read_flag(dir + "/", code, &language);
    language.id = qe_get_lang_id(code);
    c.languages.push_back(language);
  }
  qe_free_file_list(dirs, count);
  std::stable_sort(c.languages.begin(), c.languages.end(),
                   [](const hmi_language& a, const hmi_language& b) { return std::strcmp(a.name, b.name) < 0; });
  c.made = true;
}

// The resource, project and tables current before, back at the end of the scope.
class CurrentKept {
 public:
  CurrentKept()
      : resource_(qe_rs_name()), project_(runtime().current_project), locals_(local_table()),
        generators_(generator_table()) {}
  ~CurrentKept() {
    if (resource_ >= 0) qe__rs_change(resource_);
    runtime().current_project = project_;
    local_table() = locals_;
    generator_table() = generators_;
  }
  CurrentKept(const CurrentKept&) = delete;
  CurrentKept& operator=(const CurrentKept&) = delete;

 private:
  int32_t resource_;
  hmi_project* project_;
  SharedTable locals_;
  GeneratorTable generators_;
};

// An icon file of 32 by 32 pixels, all transparent: a button without a flag.
const void* blank_icon() {
  static const std::vector<unsigned char> icon = [] {
    std::vector<unsigned char> b(QE_ICON_IMAGE_SIZE, 0);
    const unsigned char head[] = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0,
                                  40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
    std::memcpy(b.data(), head, sizeof head);
    // The mask after the pixels: every pixel transparent.
    std::memset(b.data() + QE_ICON_IMAGE_SIZE - 128, 0xFF, 128);
    return b;
  }();
  return icon.data();
}

// One entry's flag and name on a popup button.
void show_language(int32_t object, const hmi_language& language) {
  if (language.flag_icon) qe_set_iconA(kPopup, object, language.flag_icon, language.name);
  else qe_set_text_unformatedA(kPopup, object, language.name, -1);
}

// The popup's buttons but the template go again.
void delete_copies() {
  int count = 0;
  auto* objects = static_cast<qe::Object*>(qe_get_obj_desc_in(kPopup, &count));
  std::vector<int32_t> copies;
  for (int i = 1; objects && i < count; ++i)
    if (objects[i].typ == kIconButton && objects[i].name != kTemplate) copies.push_back(objects[i].name);
  if (objects) qe_free(objects);
  for (int32_t o : copies) qe_obj_delete(kPopup, o);
}

// The popup below the object; the index of the language chosen, or -1.
int choose(const hmi_language* languages, int32_t n, int32_t window_id, int32_t object_id) {
  // Where the object stands, asked while its resource is current. A window's
  // record counts y from the screen's bottom, an object's from the top of
  // its window.
  qe::Object window{}, at{};
  qe_get_obj_desc(window_id, -1, &window);
  qe_get_obj_desc(window_id, object_id, &at);
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  OwnResource own;
  if (!own.ok()) return -1;
  qe::Object button{};
  if (qe_get_obj_desc(kPopup, kTemplate, &button) != 1) return -1;
  const int32_t row = std::max<int32_t>(button.height, 1);
  const int32_t height = row * n, width = button.width;
  // The popup's top meets the object's bottom; moved left or up to stay on the screen.
  int32_t x = window.x + at.x, y = window.y + window.height + at.y - height;
  if (x + width > sw) x = sw - width;
  if (x < 0) x = 0;
  if (y + height > sh) y = sh - height;
  if (y < 0) y = 0;
  qe_set_iconA(kPopup, kTemplate, blank_icon(), "");
  std::vector<int32_t> buttons{kTemplate};
  const int own_rsc = qe_rs_name();
  for (int32_t i = 1; i < n; ++i) {
    const int copy = qe_obj_copy(own_rsc, kPopup, kTemplate, own_rsc, kPopup, 0);
    if (copy < 0) break;
    buttons.push_back(copy);
  }
  qe_change_obj_size(kPopup, -1, x, y, width, row * static_cast<int32_t>(buttons.size()), 0);
  for (size_t i = 0; i < buttons.size(); ++i) {
    // An object's y is its bottom, counted down from the window's top.
    qe_change_obj_size(kPopup, buttons[i], 0, -static_cast<int32_t>(i + 1) * row, width, row, 0);
    show_language(buttons[i], languages[i]);
  }
  const int form = qe_form_draw_ext(kPopup, -1, kNoPopupFrame);
  int chosen = -1;
  if (form != -1) {
    int event;
    do event = qe_event();
    while (event == -1);
    Qe_event info{};
    qe_get_event_info(&info);
    if (event != kWindowClosed) qe_form_redraw(form);
    for (size_t i = 0; i < buttons.size(); ++i)
      if (info.tree == kPopup && event == buttons[i]) chosen = static_cast<int>(i);
  }
  delete_copies();
  return chosen;
}

}  // namespace

bool read_language_cfg(const unsigned char* bytes, size_t size, hmi_language* language) {
  if (!language) return false;
  const std::u16string text = bytes ? decode(bytes, size) : std::u16string();
  value_at(text, 0, "LANGUAGE:", language->name, sizeof language->name);
  for (int i = 0; i < 12; ++i) value_at(text, 0, kMonthKeys[i], language->months[i], sizeof language->months[i]);
  for (int i = 0; i < 7; ++i) value_at(text, 0, kDayKeys[i], language->days[i], sizeof language->days[i]);
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    char* format = language->date_formats[i];
    const int at = from < text.size() ? value_at(text, from, "DATE:", format, sizeof language->date_formats[i]) : 0;
    if (at > 0) from = static_cast<size_t>(at) - 1 + 5;
    else from = text.size();
    if (!format[0]) copy_text(language->date_formats[i], kDefaultFormats[i]);
  }
  language->clock_hours = text.find(u"TIME:12") != std::u16string::npos ? 12 : 24;
  return !text.empty();
}

void drop_language_cache() {
  Cache& c = cache();
  for (hmi_language& l : c.languages)
    if (l.flag_icon) qe_free(l.flag_icon);
  c.languages.clear();
  c.dir.clear();
  c.base.clear();
  c.made = false;
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_cfg_valueW(const qe_wchar* text, const char* key, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  if (!text) return 0;
  return value_at(std::u16string(text), 0, key, out, size);
}

QE_API int hmi_open_language_file(const char* directory, const char* code, const char* file) {
  if (!directory || !code || !file) return -1;
  const size_t length = std::strlen(code);
  // A code is one directory name, never a path.
  if (length == 0 || length > kLongestCode || std::strpbrk(code, "/\\") || !std::strcmp(code, ".") ||
      !std::strcmp(code, ".."))
    return -1;
  std::string dir = directory;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::string swapped = code;
  for (char& ch : swapped) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    else if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  std::vector<std::string> tries = {dir + "/" + code + "/" + file, dir + "/" + swapped + "/" + file};
  char install[2000] = {};
  if (qe_get_sarvint9_pathA(install) >= 0 && install[0]) {
    tries.push_back(std::string(install) + "/RSC/" + code + "/" + file);
    tries.push_back(std::string(install) + "/RSC/" + swapped + "/" + file);
  }
  for (const std::string& path : tries)
    if (const int fd = qe_openA(path.c_str(), QE_FILE_READ); fd >= 0) return fd;
  report(std::string("Missing ") + directory + code + "/" + file);
  return -1;
}

QE_API hmi_language* HMI_EnumLanguages(const char* project_file, int32_t* count, int32_t id) {
  if (count) *count = 0;
  qe_write_protoA("\fHMI_EnumLanguages(%s)", project_file ? project_file : "");
  Cache& c = cache();
  // Kept for the process; another project's folder is read afresh.
  if (project_file) {
    const std::string dir = folder_of(project_file), base = resource_base(project_file);
    if (!c.made || c.dir != dir || c.base != base) make_cache(dir, base);
  }
  std::vector<const hmi_language*> chosen;
  for (const hmi_language& l : c.languages)
    if (id == -1 || l.id == id) chosen.push_back(&l);
  hmi_language* out = nullptr;
  if (!chosen.empty()) out = static_cast<hmi_language*>(qe_calloc(static_cast<long>(chosen.size()), sizeof *out));
  int32_t n = 0;
  for (size_t i = 0; out && i < chosen.size(); ++i) {
    out[n] = *chosen[i];
    out[n].flag_icon = nullptr;
    out[n].flag_icon_size = 0;
    if (chosen[i]->flag_icon) {
      out[n].flag_icon = qe_alloc(chosen[i]->flag_icon_size);
      if (out[n].flag_icon) {
        std::memcpy(out[n].flag_icon, chosen[i]->flag_icon, static_cast<size_t>(chosen[i]->flag_icon_size));
        out[n].flag_icon_size = chosen[i]->flag_icon_size;
      }
    }
    ++n;
  }
  qe_write_protoA("\x9dHMI_EnumLanguages() = %d", n);
  if (count) *count = n;
  if (n == 0 && out) {
    qe_free(out);
    out = nullptr;
  }
  return out;
}

QE_API void hmi_set_project_language(hmi_project* project, int32_t id, const hmi_language* language) {
  if (id == -1 || !language) return;
  LanguageTables& tables = language_tables();
  std::memcpy(hmi_month_names(), language->months, sizeof language->months);
  std::memcpy(hmi_day_names(), language->days, sizeof language->days);
  std::memcpy(tables.date_formats, language->date_formats, sizeof tables.date_formats);
  tables.clock_hours = language->clock_hours == 12 ? 12 : 24;
  for (int32_t w = 0; project && project->windows && w < project->window_count; ++w) {
    const hmi_window& window = project->windows[w];
    for (int32_t o = 0; window.objects && o < window.object_count; ++o) {
      const hmi_object& object = window.objects[o];
      for (int32_t i = 0; object.references && i < object.reference_count; ++i) {
        const data_node& a = object.references[i];
        if ((a.code & HMI_CODE_MASK) != HMI_SELECT_LANGUAGE) continue;
        char text[2000] = {};
        qe_get_textA(a.window_id, a.object_id, text, -1);
        qe::Object desc{};
        const bool described = qe_get_obj_desc(a.window_id, a.object_id, &desc) == 1;
        if (described && (desc.typ == kIconButton || desc.typ == kIcon) && language->flag_icon)
          qe_set_iconA(a.window_id, a.object_id, language->flag_icon, text[0] ? language->name : nullptr);
        else
          qe_set_text_unformatedA(a.window_id, a.object_id, language->name, -1);
      }
    }
  }
  // Dates show again in the new language at the next refresh.
  int32_t n = 0;
  hmi_window_entry* stack = hmi_window_stack(&n);
  for (int32_t w = 0; w < n; ++w)
    for (int32_t i = 0; stack[w].variables && i < stack[w].variable_count; ++i) {
      data_node& v = stack[w].variables[i];
      if (!v.attributes || !std::strstr(v.attributes, "yyyy")) continue;
      if (v.type == HMI_SINT64 || v.type == HMI_UINT64 || v.type == HMI_DOUBLE) v.value.s64 -= 1;
      else v.value.s32 -= 1;
    }
}

QE_API void hmi_apply_language(const hmi_language* language) {
  if (!language) return;
  qe_set_language(-1, language->id, 1);
  qe_set_language(static_cast<int>(getpid()), language->id, 6);
  copy_text(language_tables().directory, language->directory);
  {
    CurrentKept kept;
    int32_t n = 0;
    hmi_resource_entry* entries = hmi_project_resources(&n);
    std::vector<hmi_resource_entry> projects(entries, entries + n);
    for (const hmi_resource_entry& e : projects) {
      if (e.resource_id < 0) continue;
      hmi_select_project_resource(e.resource_id);
      qe_set_language(-1, language->id, 3);
      hmi_set_project_language(e.project, language->id, language);
    }
  }
  int32_t n = 0;
  hmi_window_entry* stack = hmi_window_stack(&n);
  for (int32_t w = 0; w < n; ++w)
    for (int32_t t = 0; stack[w].tasks && t < stack[w].task_count; ++t)
      qe_set_language(stack[w].tasks[t].pid, language->id, 6);
  HMI_UpdateVariables(1);
}

QE_API int HMI_SelectLanguage(int32_t resource_id, int32_t window_id, int32_t object_id) {
  const int before = qe_get_language(resource_id);
  const hmi_resource_entry* first = first_project();
  if (!first || !first->project->file_name) return before;
  int32_t n = 0;
  hmi_language* languages = HMI_EnumLanguages(first->project->file_name, &n, -1);
  if (!languages) return before;
  const int chosen = choose(languages, n, window_id, object_id);
  if (chosen >= 0 && languages[chosen].id != before) {
    hmi_apply_language(&languages[chosen]);
    // A project that keeps the variable remembers the choice.
    if (hmi_lookup_variable("System.Localized.Language"))
      HMI_SetString("System.Localized.Language", languages[chosen].directory);
  }
  free_languages(languages, n);
  return before;
}

}  // extern "C"
