// The recent-files menu: up to nine paths per program, most recent first,
// kept in "<user directory>/<program name>.pth" and shown as entries of a
// menu; choosing one hands its event on as QE_MENU_MEMORY_MESSAGE.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "library/objects/object_desc.h"
#include "library/objects/object_request.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::objects {
namespace {

constexpr size_t kMaxPaths = 9;
constexpr size_t kMaxLine = 255;
// What a caller's buffer for QE_MENU_MEMORY_GET holds.
constexpr size_t kMaxPath = 1023;
constexpr int kSubMenu = 16;
constexpr char16_t kWideMark = 0xFEFF;

struct MenuMemory {
  bool ready = false;
  std::vector<std::u16string> paths;
  std::array<int, kMaxPaths + 1> entries{};
  int tree = -1, menu_obj = -1;
  int insert_at = -1;
  int selected = -1;
  int callback_rsc = -1;
};

MenuMemory& memory() {
  static MenuMemory m;
  return m;
}

char16_t fold(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 0x20);
  return c;
}

bool same_path(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::string settings_file() {
  char dir[QE_USER_PATH_BUFFER + 1] = {};
  if (qe_get_sarvint9_user_pathA(dir) <= 0) return {};
  char name[256] = {};
  qe_get_task_nameA(qe_getpid(), name, 255);
  return std::string(dir) + "/" + name + ".pth";
}

// The file's lines: 16-bit after the mark, else one byte a unit.
std::vector<std::u16string> read_lines(const std::string& path) {
  std::vector<std::u16string> lines;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return lines;
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  std::u16string text;
  if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  } else {
    for (char c : bytes) text += char16_t(uint8_t(c));
  }
  std::u16string line;
  for (char16_t c : text + u'\n') {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::u16string>& paths) {
  bool wide = false;
  for (const auto& p : paths)
    for (char16_t c : p) wide |= c >= 256;
  std::string bytes;
  auto put = [&](char16_t c) {
    bytes += char(c & 0xff);
    if (wide) bytes += char(c >> 8);
  };
  if (wide) put(kWideMark);
  for (const auto& p : paths) {
    for (char16_t c : p) put(c);
    put(u'\n');
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Paths in the archiver's temporary directory are never worth remembering.
bool in_archive_tmp(const std::u16string& path) {
  auto contains = [&](const std::string& part) {
    return !part.empty() && path.find(std::u16string(part.begin(), part.end())) != std::u16string::npos;
  };
  const std::string install = find_install_dir();
  return contains("SARVINT9/TMP/ARCHIVE") || (!install.empty() && contains(install + "/TMP/ARCHIVE"));
}

int entry_event(Qe_event* event, intptr_t, void*, int32_t) {
  MenuMemory& m = memory();
  for (size_t i = 0; i < m.entries.size(); ++i) {
    if (m.entries[i] < 0 || m.entries[i] != event->object) continue;
    m.selected = int(i);
    return QE_MENU_MEMORY_MESSAGE;
  }
  return event->object;
}

void deinit() {
  MenuMemory& m = memory();
  for (int entry : m.entries)
    if (entry >= 0) qe_define_callback(0, m.callback_rsc, m.tree, entry, nullptr, 0, nullptr, 0);
  m = MenuMemory{};
}

// Where the entries go, found on the first path added: behind a separator at
// the sub-menu's own place, else at the top. False when the menu object cannot be read.
bool find_insert_place(MenuMemory& m) {
  if (m.insert_at >= 0) return true;
  Object desc{};
  if (failed(qe_get_obj_desc(m.tree, m.menu_obj, &desc))) return false;
  if (desc.typ != kSubMenu) {
    m.insert_at = 0;
    return true;
  }
  const int p = desc.position;
  const int first = qe_obj_insert(m.tree, kSubMenu, 0, -1, 0, 0, p);
  qe_set_attr(m.tree, first, QE_MENU_SEPARATOR, 1);
  if (!(desc.attr & QE_MENU_SEPARATOR)) {
    const int second = qe_obj_insert(m.tree, kSubMenu, 0, -1, 0, 0, p + 1);
    qe_set_attr(m.tree, second, QE_MENU_SEPARATOR, 1);
  }
  m.insert_at = p + 1;
  return true;
}

void show_entries(MenuMemory& m) {
  for (size_t i = 0; i < m.paths.size(); ++i) {
    int& entry = m.entries[i];
    if (entry < 0) {
      entry = qe_obj_insert(m.tree, kSubMenu, 0, -1, 0, 0, m.insert_at++);
      qe_set_handling(m.tree, entry, 9, 1);
      m.callback_rsc = qe_rs_name();
      qe_define_callback(1, m.callback_rsc, m.tree, entry, entry_event, 0, nullptr, 0);
    }
    const std::string number = std::to_string(i + 1) + " ";
    const std::u16string text = std::u16string(number.begin(), number.end()) + m.paths[i];
    // The path goes as it is, never read as a format.
    if (qe_text_formatingW(u"%s")) qe_set_textW(m.tree, entry, u"%s", -1, text.c_str());
    else qe_set_textW(m.tree, entry, text.c_str(), -1);
  }
}

int add(int flags, qe_wchar* text, int rsc, const std::string& file) {
  MenuMemory& m = memory();
  for (qe_wchar* c = text; *c; ++c)
    if (*c == '\\') *c = '/';
  std::u16string path(text);
  if (in_archive_tmp(path)) return 0;
  path = path.substr(0, std::min(path.find_first_of(u"\r\n"), kMaxPath));
  const int previous = qe_rs_name();
  if (rsc != -1) qe__rs_change(rsc);
  int result = -1;
  if (find_insert_place(m)) {
    std::erase_if(m.paths, [&](const std::u16string& p) { return same_path(p, path); });
    if (flags & QE_MENU_MEMORY_INIT) m.paths.push_back(path);
    else m.paths.insert(m.paths.begin(), path);
    if (m.paths.size() > kMaxPaths) m.paths.resize(kMaxPaths);
    show_entries(m);
    if (!(flags & QE_MENU_MEMORY_DONT_SAVE)) write_lines(file, m.paths);
    result = 0;
  }
  if (rsc != -1 && previous >= 0) qe__rs_change(previous);
  return result;
}

int init(int rsc, int tree, int menu_obj, const std::string& file) {
  deinit();
  MenuMemory& m = memory();
  m.ready = true;
  m.entries.fill(-1);
  m.tree = tree;
  m.menu_obj = menu_obj;
  for (std::u16string& line : read_lines(file)) {
    if (line.size() > kMaxLine) continue;
    (void)qe_menu_memory_objW(QE_MENU_MEMORY_DONT_SAVE | QE_MENU_MEMORY_ADD | QE_MENU_MEMORY_INIT, line.data(), rsc,
                              tree, menu_obj);
  }
  return int(m.paths.size());
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" {

QE_API int qe_menu_memory_objW(int flags, qe_wchar* text, int rsc, int tree, int menu_obj) {
  MenuMemory& m = memory();
  if (flags & QE_MENU_MEMORY_DEINIT) {
    deinit();
    return 0;
  }
  if (flags & QE_MENU_MEMORY_GET) {
    if (!m.ready) return -1;
    const bool valid = m.selected >= 0 && size_t(m.selected) < m.paths.size();
    const std::u16string path = valid ? m.paths[size_t(m.selected)] : u"";
    if (text) std::memcpy(text, path.c_str(), (path.size() + 1) * 2);
    return int(path.size());
  }
  const std::string file = settings_file();
  if (file.empty()) return -1;
  if ((flags & (QE_MENU_MEMORY_INIT | QE_MENU_MEMORY_ADD)) == QE_MENU_MEMORY_INIT)
    return init(rsc, tree, menu_obj, file);
  if (!(flags & QE_MENU_MEMORY_ADD)) return 0;
  if (!m.ready || !text) return -1;
  return add(flags, text, rsc, file);
}

QE_API int qe_menu_memory_objA(int flags, char* text, int rsc, int tree, int menu_obj) {
  std::array<qe_wchar, 1024> wide{};
  if (text) {
    qe_wchar* w = alloc_wcs_from_ansi(text);
    for (size_t i = 0; w && w[i] && i + 1 < wide.size(); ++i) wide[i] = w[i];
    qe_free(w);
  }
  const int answer = qe_menu_memory_objW(flags, text ? wide.data() : nullptr, rsc, tree, menu_obj);
  if (flags == QE_MENU_MEMORY_GET && text && answer >= 0) {
    char* narrow = alloc_ansi_from_unicode(wide.data());
    std::strcpy(text, narrow ? narrow : "");
    qe_free(narrow);
  }
  return answer;
}

}  // extern "C"
