#include "tools/QeManual/manual_options.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "library/files/files.h"

namespace qe::manual {

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  bool have_book = false;
  for (const std::string& a : args) {
    if (a == "-?") o.usage = true;
    if (a.rfind("-s=", 0) == 0) {
      o.expression = a.substr(3);
      if (!o.expression.empty() && (o.expression.back() == 'W' || o.expression.back() == 'A'))
        o.expression.pop_back();
      o.expression_given = true;
    } else if (a == "-f") {
      o.full_screen = true;
    } else if (a == "-i") {
      o.show_index = true;
    } else if (a.rfind("-lf=", 0) == 0) {
      o.wrap_pixels = std::atoi(a.c_str() + 4);
    } else if (a == "-no_homepage") {
      o.no_homepage = true;
    } else if (a == "-hide") {
      o.hide = true;
    } else if (!a.empty() && a[0] != '-' && !have_book) {
      have_book = true;
      const size_t hash = a.find('#');
      o.book = a.substr(0, hash);
      if (hash != std::string::npos) o.anchor = a.substr(hash);
    }
  }
  return o;
}

std::string usage_text() {
  std::string s;
  s += "\nQeManual [name] [-s=<expression>]";
  s += "\nmaker           Sarvint9";
  s += std::string("\nversion         ") + kVersion;
  s += std::string("\ndate            ") + kDate;
  s += "\nfunction:       Sarvint9 online manual";
  s += "\n<name>          name of help files without extension";
  s += "\n-f              full screen";
  s += "\n-i              show index register";
  s += "\n-lf=<pixels>    automatic line feed if text width exceeds <pixels>";
  s += "\n-no_homepage";
  s += "\n-s=<expression> show chapter";
  s += "\n\nHTML commands:";
  s += "\n\n<a href=\"...\" target=\"...\">...</a>";
  s += "\nhref=\"#mark\"         goto internal branch mark";
  s += "\nhref=\"file#mark\"     open new file and goto branch mark";
  s += "\ntarget=\"_blank\"      optional, opens the link in a new window";
  s += "\n\n<a name=\"...\" index=\"...\">...</a>";
  s += "\nname=\"mark\"          set branch mark";
  s += "\nindex=\"index entry\"  optional, adds an entry to the index register";
  s += "\n\n<b>...</b>           draw text between using a bold font\n";
  return s;
}

namespace {

bool value_of(const std::string& text, const char* key, long* out) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  const size_t from = at + std::char_traits<char>::length(key);
  const size_t end = text.find_first_of("\r\n", from);
  const std::string v = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  *out = std::strtol(v.c_str(), nullptr, 10);
  return true;
}

}  // namespace

void parse_settings(const std::string& text, Settings* s) {
  long v = 0;
  if (value_of(text, "FONTHEIGHT:", &v) && v > 0) s->font_height = int(std::min(v, 18L));
  if (value_of(text, "FONTTYPE:", &v) && v != -1 && v != 255 && v >= 0 && v < 256) s->font_type = int(v);
  if (value_of(text, "WINDOW_X:", &v)) s->window_x = v;
  if (value_of(text, "WINDOW_Y:", &v)) s->window_y = v;
  if (value_of(text, "WINDOW_WIDTH:", &v)) s->window_width = v;
  if (value_of(text, "WINDOW_HEIGHT:", &v)) s->window_height = v;
  if (value_of(text, "WINDOW_MAXIMIZED:", &v)) s->window_maximized = v ? 1 : 0;
  if (value_of(text, "ORGANISER:", &v)) s->organiser = int(v);
  if (value_of(text, "WINDOWS:", &v)) s->windows = int(v);
}

std::string format_settings(const Settings& s) {
  std::string out;
  out += "FONTHEIGHT:" + std::to_string(s.font_height) + "\n";
  out += "FONTTYPE:" + std::to_string(s.font_type) + "\n";
  out += "WINDOW_X:" + std::to_string(s.window_x) + "\n";
  out += "WINDOW_Y:" + std::to_string(s.window_y) + "\n";
  out += "WINDOW_WIDTH:" + std::to_string(s.window_width) + "\n";
  out += "WINDOW_HEIGHT:" + std::to_string(s.window_height) + "\n";
  out += "WINDOW_MAXIMIZED:" + std::to_string(s.window_maximized) + "\n";
  out += "ORGANISER:" + std::to_string(s.organiser) + "\n";
  out += "WINDOWS:" + std::to_string(s.windows) + "\n";
  return out;
}

bool read_settings(const std::string& path, Settings* s) {
  const int id = qe_openA(path.c_str(), QE_FILE_READ);
  if (id < 0) return false;
  const long size = std::min(qe_get_size(id), 65536L);
  std::string text(size_t(std::max(0L, size)), '\0');
  const bool ok = size > 0 && qe_read(id, text.data(), int(size)) == size;
  qe_close(id);
  if (ok) parse_settings(text, s);
  return ok;
}

bool write_settings(const std::string& path, const Settings& s) {
  const int id = qe_creatA(path.c_str(), 1536);
  if (id < 0) return false;
  const std::string text = format_settings(s);
  const bool ok = qe_write(id, text.data(), int(text.size())) == int(text.size());
  qe_close(id);
  return ok;
}

int next_font_size(int h) { return h <= 12 ? 16 : h <= 16 ? 20 : 12; }
int size_position(int h) { return h <= 12 ? 0 : h <= 16 ? 1 : 2; }

int family_position(int type) {
  switch (type & ~7) {
    case 32: return 0;
    case 16: return 1;
    case 56: return 2;
    case 48: return 3;
    case 8: return 4;
    default: return 2;
  }
}

int family_type(int position) {
  static const int kTypes[] = {32, 16, 56, 48, 8};
  return position >= 0 && position < 5 ? kTypes[position] : 56;
}

MenuRows menu_rows(bool shelf, bool no_homepage) {
  return {!shelf && !no_homepage, !no_homepage, !shelf && !no_homepage, !shelf, true};
}

namespace {

char16_t fold(char16_t c) {
  if (c < 256 && ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))) return char16_t(c + 32);
  return c;
}

}  // namespace

bool shelf_title_before(const std::u16string& a, const std::u16string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string shelf_language(int language) { return language == 0 ? "DE" : language == 5 ? "JP" : "EN"; }

namespace {

bool exists(const std::string& path) { return qe_accessA(path.c_str(), 0) == 0; }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string strip_hlp(std::string p) {
  if (ends_with(p, ".hlp")) p.resize(p.size() - 4);
  return p;
}

}  // namespace

std::string existing_language_dir(const std::string& dir, const std::string& name) {
  std::string up = name, low = name;
  for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& n : {name, up, low})
    if (!n.empty() && exists(dir + "/" + n)) return dir + "/" + n;
  return {};
}

std::string resolve_book(const std::string& install_dir, const std::string& given, const std::string& language) {
  if (given.empty()) return {};
  // Only a leading separator makes a path here.
  if (given[0] == '/' || given[0] == '\\') {
    if (exists(given)) return strip_hlp(given);
    if (!ends_with(given, ".hlp") && exists(given + ".hlp")) return given;
    return {};
  }
  std::string name = given;
  // "book.hlp/" in the directory part becomes "book/".
  for (size_t at; (at = name.find(".hlp/")) != std::string::npos;) name.erase(at, 4);
  const std::string book = strip_hlp(name);
  const size_t slash = book.find_last_of('/');
  const std::string file = (slash == std::string::npos ? book : book.substr(slash + 1)) + ".hlp";
  const std::string dir = install_dir + "/Help/" + book;
  std::vector<std::string> tries;
  if (const std::string d = existing_language_dir(dir, language); !d.empty()) tries.push_back(d + "/" + file);
  tries.push_back(dir + "/" + file);
  if (const std::string d = existing_language_dir(dir, "EN"); !d.empty()) tries.push_back(d + "/" + file);
  for (const std::string& t : tries)
    if (exists(t)) return strip_hlp(t);
  return {};
}

bool is_api_book(const std::string& name) {
  const std::string api = "sarvint9";
  if (name.size() < api.size()) return false;
  return strcasecmp(name.c_str() + name.size() - api.size(), api.c_str()) == 0 &&
         (name.size() == api.size() || std::strncmp(name.c_str() + name.size() - api.size(), "Sarvint9", 8) == 0);
}

}  // namespace qe::manual
