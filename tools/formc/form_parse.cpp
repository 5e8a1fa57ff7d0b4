#include "form_parse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace qe::formc {
namespace {

constexpr int kMaxPoolName = 23;   // a pool entry's name field holds 24 bytes
constexpr int kMaxName = 79;
constexpr int kDefaultTemplate = 15;  // an edit field made without a template has 15 places

struct Token {
  Where at;
  std::string text;
  bool quoted = false;
};

struct Stmt {
  Where at;
  std::vector<Token> words;
  bool has_block = false;
  Where block_at;
  std::vector<Stmt> block;
};

struct Failure {
  Where at;
  std::string message;
};

// ---- Characters and tokens ----

// The first byte that breaks UTF-8, with its place; true when all is well.
bool check_utf8(const std::string& s, Where* bad) {
  int line = 1, column = 1;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n == 2) ok = c >= 0xC2;
    if (ok && n == 3) {
      const unsigned cp = ((c & 0xFu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6);
      ok = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (ok && n == 4) ok = c <= 0xF4 && (c != 0xF0 || static_cast<unsigned char>(s[i + 1]) >= 0x90) &&
                           (c != 0xF4 || static_cast<unsigned char>(s[i + 1]) < 0x90);
    if (!ok) {
      *bad = {line, column};
      return false;
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += n;
  }
  return true;
}

class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  // Reads all statements; false with the failure set.
  bool read(std::vector<Stmt>* out, Failure* f) {
    std::vector<Stmt*> open;  // blocks not yet closed
    std::vector<Stmt>* into = out;
    std::vector<std::vector<Stmt>*> stack;
    for (;;) {
      Stmt st;
      bool close = false, end = false;
      if (!line(&st, &close, &end, f)) return false;
      if (close) {
        if (open.empty()) {
          *f = {st.at, "'}' closes no block"};
          return false;
        }
        open.pop_back();
        into = stack.back();
        stack.pop_back();
      } else if (!st.words.empty()) {
        into->push_back(std::move(st));
        if (into->back().has_block) {
          open.push_back(&into->back());
          stack.push_back(into);
          into = &into->back().block;
        }
      }
      if (end) break;
    }
    if (!open.empty()) {
      *f = {here(), "the file ends inside the block opened at " + place(open.back()->block_at) +
                        " (a '}' is missing)"};
      return false;
    }
    return true;
  }

 private:
  static std::string place(Where w) { return std::to_string(w.line) + ":" + std::to_string(w.column); }
  Where here() const { return {line_, column_}; }
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  void advance() {
    const auto c = static_cast<unsigned char>(s_[i_++]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column_;
    }
  }

  // One line: its words, a '{' at its end, or a lone '}'.
  bool line(Stmt* st, bool* close, bool* end, Failure* f) {
    for (;;) {
      while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r')) advance();
      if (at_end()) {
        *end = true;
        return true;
      }
      const char c = peek();
      if (c == '\n') {
        advance();
        if (!st->words.empty() || *close) return true;
        continue;
      }
      if (c == '#') {
        while (!at_end() && peek() != '\n') advance();
        continue;
      }
      if (st->has_block || *close) {
        *f = {here(), "nothing may follow '{' or '}' on its line"};
        return false;
      }
      if (c == '{') {
        if (st->words.empty()) {
          *f = {here(), "'{' must end a line that names what it opens"};
          return false;
        }
        st->has_block = true;
        st->block_at = here();
        advance();
        continue;
      }
      if (c == '}') {
        if (!st->words.empty()) {
          *f = {here(), "'}' must stand on a line of its own"};
          return false;
        }
        st->at = here();
        *close = true;
        advance();
        continue;
      }
      Token t;
      t.at = here();
      if (c == '"') {
        if (!quoted(&t.text, f)) return false;
        t.quoted = true;
      } else {
        while (!at_end() && std::string(" \t\r\n#{}\"").find(peek()) == std::string::npos) {
          t.text += peek();
          advance();
        }
      }
      if (st->words.empty()) st->at = t.at;
      st->words.push_back(std::move(t));
    }
  }

  bool quoted(std::string* out, Failure* f) {
    const Where start = here();
    advance();
    for (;;) {
      if (at_end() || peek() == '\n') {
        *f = {start, "the string is not closed on its line"};
        return false;
      }
      char c = peek();
      if (c == '"') {
        advance();
        return true;
      }
      if (c == '\\') {
        const Where esc = here();
        advance();
        if (at_end()) continue;
        c = peek();
        advance();
        if (c == 'n') *out += '\n';
        else if (c == 't') *out += '\t';
        else if (c == '"' || c == '\\') *out += c;
        else {
          *f = {esc, std::string("unknown escape '\\") + c + "' (\\n, \\t, \\\" and \\\\ are known)"};
          return false;
        }
        continue;
      }
      *out += c;
      advance();
    }
  }

  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1, column_ = 1;
};

// ---- Names of types, fields and flags ----

struct TypeName {
  int type;
  const char* name;
};
constexpr TypeName kTypes[] = {
    {1, "text"},         {2, "button"},       {3, "edit"},        {5, "switch"},      {6, "list"},
    {7, "choice"},       {8, "selection"},    {9, "cancel"},      {10, "icon-button"}, {13, "window"},
    {14, "ok"},          {15, "menu"},        {16, "menu-item"},  {17, "continue"},    {18, "yes"},
    {19, "no"},          {20, "icon"},        {21, "graphic"},    {22, "switch-box"},  {23, "h-line"},
    {24, "group"},       {25, "v-line"},      {26, "slider"},     {27, "left"},        {28, "right"},
    {29, "up"},          {30, "down"},        {31, "help-button"}, {32, "list-text"},  {33, "bitmap"},
    {34, "combo"},       {35, "register"},    {36, "spin"},
};

// The standard buttons carry their dialog exit as their number.
int standard_number(int type) {
  switch (type) {
    case 9: return -2;
    case 14: return -3;
    case 17: return -4;
    case 18: return -5;
    case 19: return -6;
    default: return 0;
  }
}

bool has_entries(int type) { return type == 7 || type == 8 || type == 34 || type == 35; }
bool has_edit_text(int type) { return type == 3 || type == 34; }

struct FieldName {
  const char* key;
  int offset, size;
};
constexpr FieldName kFields[] = {
    {"handle", 4, 4},       {"attr", 8, 4},         {"stat", 12, 1},        {"group", 13, 1},
    {"position", 14, 1},    {"design", 15, 1},      {"elements", 38, 2},    {"color", 40, 1},
    {"font-height", 41, 1}, {"font-type", 42, 1},   {"text-color", 43, 1},  {"hotkey", 44, 1},
    {"mouse", 45, 1},       {"active-color", 46, 1}, {"event-mode", 47, 1}, {"v-length", 48, 4},
    {"v-pos", 52, 4},       {"v-step", 56, 2},      {"h-length", 58, 2},    {"h-pos", 60, 2},
    {"h-step", 62, 2},      {"bytes48", 48, 16},    {"ext-bytes", 72, 8},
};

struct Symbol {
  const char* key;
  const char* word;
  int64_t value;
};
// Words a value may be written with; several are ORed.
constexpr Symbol kSymbols[] = {
    {"handle", "selectable", 0x1}, {"handle", "default", 0x4},    {"handle", "exit", 0x8},
    {"handle", "focus", 0x400},    {"handle", "changes", 0x800},  {"handle", "edit-field", 0x100000},  {"attr", "transparent", 0x1000},
    {"attr", "hidden", 0x100},     {"font-type", "bitmap", 0},    {"font-type", "bold", 2},
    {"font-type", "times", 8},     {"font-type", "arial", 16},    {"font-type", "interface", 48},
    {"color", "default", 255},     {"text-color", "default", 255}, {"active-color", "default", 255},
    {"font-type", "default", 255}, {"elements", "caption", 0x10}, {"elements", "close", 0x2},
};

const FieldName* field_named(const std::string& key) {
  for (const FieldName& f : kFields)
    if (key == f.key) return &f;
  return nullptr;
}

bool symbol_value(const std::string& key, const std::string& word, int64_t* v) {
  for (const Symbol& s : kSymbols)
    if (key == s.key && word == s.word) {
      *v = s.value;
      return true;
    }
  return false;
}

bool number(const std::string& s, int64_t* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(s.c_str(), &end, 0);
  if (errno || *end) return false;
  *v = n;
  return true;
}

bool is_identifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

size_t utf8_length(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// ---- The statements ----

class Reader {
 public:
  Reader(Form* form, const std::vector<std::string>& search) : f_(*form), search_(search) {}

  bool top(const std::vector<Stmt>& all, Failure* fail) {
    fail_ = fail;
    for (const Stmt& s : all) {
      const std::string& key = s.words[0].text;
      if (key == "resource") {
        if (!one_word(s) || !is_identifier(s.words[1].text)) return err(s.words.back().at, "a resource name is a word of letters, digits and '_'");
        f_.resource = s.words[1].text;
      } else if (key == "edition") {
        int64_t v = 0;
        if (!one_word(s) || !number(s.words[1].text, &v) || v < 1 || v > 9999) return err(s.at, "an edition is a number from 1 to 9999");
        f_.edition = int(v);
      } else if (key == "languages") {
        if (!f_.pools.empty() || !f_.windows.empty()) return err(s.at, "languages come before pools and windows");
        if (s.words.size() < 2) return err(s.at, "languages names at least one language code");
        f_.languages.clear();
        for (size_t i = 1; i < s.words.size(); ++i) {
          if (!is_identifier(s.words[i].text)) return err(s.words[i].at, "a language code is a word such as en or de_CH");
          if (std::find(f_.languages.begin(), f_.languages.end(), s.words[i].text) != f_.languages.end())
            return err(s.words[i].at, "language " + s.words[i].text + " named twice");
          f_.languages.push_back(s.words[i].text);
        }
      } else if (key == "pool") {
        if (!pool(s)) return false;
      } else if (key == "window") {
        if (!window(s)) return false;
      } else if (key == "message") {
        if (!message(s)) return false;
      } else {
        return err(s.words[0].at, "unknown key '" + key + "' (resource, edition, languages, pool, window or message)");
      }
      if (s.has_block && key != "window" && key != "message") return err(s.block_at, "'" + key + "' opens no block");
    }
    if (f_.resource.empty()) return err({1, 1}, "the description names no resource (resource <name>)");
    return check_parents();
  }

 private:
  bool err(Where at, const std::string& m) {
    *fail_ = {at, m};
    return false;
  }
  static bool one_word(const Stmt& s) { return s.words.size() == 2; }
  bool is_language(const Token& t) const {
    return !t.quoted && std::find(f_.languages.begin(), f_.languages.end(), t.text) != f_.languages.end();
  }

  // Texts from words[from..]: one string for every language, or code-string pairs.
  bool texts(const Stmt& s, size_t from, Texts* out) {
    const size_t n = f_.languages.size();
    out->set = true;
    out->by_language.assign(n, std::string());
    if (from >= s.words.size()) return err(s.words.back().at, "a text is missing");
    if (s.words.size() == from + 1) {
      if (!s.words[from].quoted) return err(s.words[from].at, "a text is written in double quotes");
      out->by_language.assign(n, s.words[from].text);
      return true;
    }
    std::vector<bool> given(n, false);
    for (size_t i = from; i < s.words.size(); i += 2) {
      const Token& code = s.words[i];
      if (!is_language(code)) return err(code.at, "'" + code.text + "' is not a language of the form");
      if (i + 1 >= s.words.size() || !s.words[i + 1].quoted) return err(code.at, "the text of " + code.text + " is missing");
      const size_t k = size_t(std::find(f_.languages.begin(), f_.languages.end(), code.text) - f_.languages.begin());
      if (given[k]) return err(code.at, "language " + code.text + " given twice");
      given[k] = true;
      out->by_language[k] = s.words[i + 1].text;
    }
    // A language left out shows the main language's text.
    for (size_t k = 1; k < n; ++k)
      if (!given[k]) out->by_language[k] = out->by_language[0];
    return true;
  }

  bool int_word(const Token& t, int64_t lo, int64_t hi, int64_t* v, const char* what) {
    if (!number(t.text, v) || *v < lo || *v > hi)
      return err(t.at, std::string(what) + " is a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return true;
  }

  bool name_word(const Token& t, size_t limit, std::string* out) {
    if (!is_identifier(t.text)) return err(t.at, "'" + t.text + "' is no name (letters, digits and '_')");
    if (t.text.size() > limit)
      return err(t.at, "the name " + t.text + " does not fit its field (" + std::to_string(limit) + " characters)");
    auto [it, fresh] = names_.emplace(t.text, t.at);
    if (!fresh)
      return err(t.at, "name " + t.text + " used twice (first at " + std::to_string(it->second.line) + ":" +
                           std::to_string(it->second.column) + ")");
    *out = t.text;
    return true;
  }

  enum class FileKind { icon, bitmap, vector };

  // Beside the form, else in the first search folder that holds it.
  std::string resolve(const std::string& name) const {
    if (!name.empty() && name[0] == '/') return name;
    const std::string beside = folder_of(f_.file) + name;
    if (std::ifstream(beside).is_open()) return beside;
    for (const std::string& dir : search_) {
      const std::string there = dir + "/" + name;
      if (std::ifstream(there).is_open()) return there;
    }
    return beside;
  }

  bool file_word(const Token& t, FileKind kind, std::string* out) {
    static const char* const kWhat[] = {"icon", "bitmap", "vector"};
    static const char* const kIs[] = {"an icon", "a BMP image", "a vector object"};
    const char* what = kWhat[int(kind)];
    if (!t.quoted) return err(t.at, "a file name is written in double quotes");
    const std::string path = resolve(t.text);
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    if (!in || !in.read(head.data(), 8)) {
      if (!in.is_open()) return err(t.at, std::string(what) + " file '" + t.text + "' cannot be read");
    }
    const auto b = [&](int i) { return static_cast<unsigned char>(head[size_t(i)]); };
    const auto le = [&](int i) { return uint32_t(b(i)) | uint32_t(b(i + 1)) << 8 | uint32_t(b(i + 2)) << 16 | uint32_t(b(i + 3)) << 24; };
    const auto be = [&](int i) { return uint32_t(b(i + 3)) | uint32_t(b(i + 2)) << 8 | uint32_t(b(i + 1)) << 16 | uint32_t(b(i)) << 24; };
    bool fits = false;
    if (kind == FileKind::icon) fits = b(0) == 0 && b(1) == 0 && b(2) == 1 && b(3) == 0 && (b(4) | b(5)) != 0;
    else if (kind == FileKind::bitmap) fits = b(0) == 'B' && b(1) == 'M';
    // Version 1 or 2 with its 52-byte header, in either byte order; the
    // server reads the rest.
    else fits = ((le(0) == 1 || le(0) == 2) && le(4) == 52) || ((be(0) == 1 || be(0) == 2) && be(4) == 52);
    if (!fits) return err(t.at, std::string(what) + " file '" + t.text + "' is not " + kIs[int(kind)]);
    *out = path;
    return true;
  }

  bool pool(const Stmt& s) {
    static const std::map<std::string, int> kinds{{"text", kTextPool}, {"icon", kIconPool}, {"bitmap", kBitmapPool},
                                                  {"font", kFontPool}, {"vector", kVectorPool}};
    if (s.words.size() < 3) return err(s.at, "pool <text|icon|bitmap|font|vector> <id> [name] ...");
    auto kind = kinds.find(s.words[1].text);
    if (kind == kinds.end()) return err(s.words[1].at, "unknown pool '" + s.words[1].text + "' (text, icon, bitmap, font or vector)");
    PoolEntry e;
    e.at = s.at;
    e.pool = kind->second;
    int64_t id = 0;
    if (!int_word(s.words[2], 0, 32767, &id, "a pool id")) return false;
    e.id = int(id);
    if (e.pool == kFontPool && e.id % 256) return err(s.words[2].at, "a font pool id is a multiple of 256");
    for (const PoolEntry& o : f_.pools)
      if (o.pool == e.pool && o.id == e.id)
        return err(s.words[2].at, "pool " + s.words[1].text + " entry " + std::to_string(e.id) + " defined twice (first at " +
                                      std::to_string(o.at.line) + ":" + std::to_string(o.at.column) + ")");
    size_t i = 3;
    if (i < s.words.size() && !s.words[i].quoted && !is_language(s.words[i])) {
      if (!name_word(s.words[i], kMaxPoolName, &e.name)) return false;
      ++i;
    }
    if (e.pool == kTextPool || e.pool == kFontPool) {
      // An entry without a text holds an empty one.
      if (i == s.words.size()) e.text = {true, std::vector<std::string>(f_.languages.size())};
      else if (!texts(s, i, &e.text)) return false;
    } else if (e.pool == kIconPool && i == s.words.size()) {
      // An icon entry without a file holds a blank icon.
    } else if (i < s.words.size()) {
      if (i + 1 != s.words.size()) return err(s.at, "an image pool entry names one file");
      const FileKind kind = e.pool == kIconPool ? FileKind::icon : e.pool == kBitmapPool ? FileKind::bitmap : FileKind::vector;
      if (!file_word(s.words[i], kind, &e.file)) return false;
    } else if (e.pool == kBitmapPool) {
      return err(s.at, "an image pool entry names one file");
    }
    f_.pools.push_back(std::move(e));
    return true;
  }

  bool field(const Stmt& s, std::vector<Field>* out) {
    const FieldName* fn = field_named(s.words[0].text);
    Field f;
    f.offset = fn->offset;
    f.size = fn->size;
    if (fn->size > 4) {
      if (s.words.size() != size_t(fn->size) + 1) return err(s.at, std::string(fn->key) + " takes " + std::to_string(fn->size) + " byte values");
      for (size_t i = 1; i < s.words.size(); ++i) {
        int64_t v = 0;
        if (!int_word(s.words[i], 0, 255, &v, "a byte")) return false;
        f.values.push_back(v);
      }
    } else {
      int64_t all = 0;
      if (s.words.size() < 2) return err(s.at, std::string(fn->key) + " needs a value");
      for (size_t i = 1; i < s.words.size(); ++i) {
        int64_t v = 0;
        if (!symbol_value(fn->key, s.words[i].text, &v) && !number(s.words[i].text, &v))
          return err(s.words[i].at, "'" + s.words[i].text + "' is no value of " + fn->key);
        const int64_t lo = fn->size == 4 ? INT32_MIN : -(int64_t{1} << (8 * fn->size - 1));
        const int64_t hi = fn->size == 4 ? UINT32_MAX : (int64_t{1} << (8 * fn->size)) - 1;
        if (v < lo || v > hi) return err(s.words[i].at, std::string(fn->key) + " does not hold " + s.words[i].text);
        all |= v;
      }
      f.values.push_back(all);
    }
    out->push_back(std::move(f));
    return true;
  }

  // The font sugar: font <height> [type words].
  bool font(const Stmt& s, std::vector<Field>* out) {
    int64_t h = 0;
    if (s.words.size() < 2 || !int_word(s.words[1], 0, 255, &h, "a font height")) return false;
    out->push_back({41, 1, {h}});
    if (s.words.size() == 2) return true;
    int64_t type = 0;
    for (size_t i = 2; i < s.words.size(); ++i) {
      int64_t v = 0;
      if (!symbol_value("font-type", s.words[i].text, &v) && !number(s.words[i].text, &v))
        return err(s.words[i].at, "'" + s.words[i].text + "' is no font (bitmap, times, arial, interface, bold or a number)");
      type |= v;
    }
    out->push_back({42, 1, {type & 0xFF}});
    return true;
  }

  bool box(const Stmt& s, std::optional<Box>* out) {
    if (s.words.size() != 5) return err(s.at, "box takes x, top, width and height");
    int64_t v[4];
    for (int i = 0; i < 4; ++i)
      if (!int_word(s.words[size_t(i) + 1], -100000, 100000, &v[i], "a coordinate")) return false;
    *out = Box{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    return true;
  }

  // "window|message <number> [name] {": the tree's number and name, checked.
  bool tree_head(const Stmt& s, Window* w) {
    const std::string& what = s.words[0].text;
    w->at = s.at;
    if (s.words.size() < 2 || s.words.size() > 3) return err(s.at, what + " <number> [name] {");
    int64_t n = 0;
    if (!int_word(s.words[1], 0, 32767, &n, "a window number")) return false;
    w->number = int(n);
    for (const Window& o : f_.windows)
      if (o.number == w->number)
        return err(s.words[1].at, "window " + std::to_string(n) + " defined twice (first at " + std::to_string(o.at.line) +
                                      ":" + std::to_string(o.at.column) + ")");
    if (s.words.size() == 3 && !name_word(s.words[2], kMaxName, &w->name)) return false;
    if (!s.has_block) return err(s.words.back().at, "a " + what + " opens a block with '{'");
    return true;
  }

  // A dialogue text ends at the next '#' followed by a digit: that starts a
  // section of its own in the .hin.
  bool dialogue(const Stmt& s, Texts* out) {
    if (!texts(s, 1, out)) return false;
    for (size_t i = 1; i < s.words.size(); ++i) {
      const std::string& t = s.words[i].text;
      for (size_t at = t.find('#'); s.words[i].quoted && at != std::string::npos; at = t.find('#', at + 1))
        if (at + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 1])))
          return err(s.words[i].at, "a dialogue text cannot hold '#' before a digit (it would start a section)");
    }
    return true;
  }

  bool window(const Stmt& s) {
    Window w;
    if (!tree_head(s, &w)) return false;
    f_.windows.push_back(std::move(w));
    Window& win = f_.windows.back();
    for (const Stmt& k : s.block) {
      const std::string& key = k.words[0].text;
      if (key != "object" && k.has_block) return err(k.block_at, "'" + key + "' opens no block");
      bool ok = true;
      if (key == "object") ok = object(k, &win);
      else if (key == "kind") {
        int64_t v = 0;
        if (k.words.size() == 2 && k.words[1].text == "form") win.kind = 0;
        else if (k.words.size() == 2 && k.words[1].text == "dialog") win.kind = 2;
        else if (k.words.size() == 2 && number(k.words[1].text, &v) && v >= 0 && v < 32767) win.kind = int(v);
        else ok = err(k.at, "kind is form, dialog or a number");
      } else if (key == "box") ok = box(k, &win.box);
      else if (key == "text") ok = texts(k, 1, &win.text);
      else if (key == "dialogue") ok = dialogue(k, &win.dialogue);
      else if (key == "help") ok = err(k.words[0].at, "a window takes no help text; give it to an object");
      else if (key == "font") ok = font(k, &win.fields);
      else if (field_named(key)) ok = field(k, &win.fields);
      else ok = err(k.words[0].at, "unknown key '" + key + "' in a window");
      if (!ok) return false;
    }
    return true;
  }

  // A message dialogue: a dialog tree of one to three standard buttons, laid
  // out here, and its text in every language's .hin.
  bool message(const Stmt& s) {
    Window w;
    if (!tree_head(s, &w)) return false;
    w.kind = 2;
    w.fields.push_back({14, 1, {-1}});  // no symbol unless one is given
    std::vector<const Token*> buttons;
    for (const Stmt& k : s.block) {
      const std::string& key = k.words[0].text;
      if (k.has_block) return err(k.block_at, "'" + key + "' opens no block");
      bool ok = true;
      if (key == "buttons") {
        if (!buttons.empty()) return err(k.words[0].at, "buttons given twice");
        if (k.words.size() < 2) return err(k.at, "buttons names one to three of ok, cancel, continue, yes and no");
        for (size_t i = 1; i < k.words.size(); ++i) {
          const Token& b = k.words[i];
          if (b.quoted || !standard_number(type_from_name(b.text)))
            return err(b.at, "unknown button '" + b.text + "' (ok, cancel, continue, yes or no)");
          if (i > 3) return err(b.at, "a message has one to three buttons");
          for (const Token* o : buttons)
            if (o->text == b.text) return err(b.at, "button " + b.text + " given twice");
          buttons.push_back(&b);
        }
      } else if (key == "text") {
        ok = dialogue(k, &w.dialogue);
      } else if (key == "symbol") {
        int64_t v = -1;
        if (k.words.size() != 2 || (k.words[1].text != "none" && !int_word(k.words[1], -1, 39, &v, "a symbol")))
          return k.words.size() == 2 ? false : err(k.at, "symbol takes a number from 0 to 39 or none");
        w.fields[0].values = {v};
      } else if (key == "color") {
        ok = field(k, &w.fields);
      } else {
        ok = err(k.words[0].at, "unknown key '" + key + "' in a message (buttons, text, symbol or color)");
      }
      if (!ok) return false;
    }
    if (buttons.empty()) return err(s.at, "a message names its buttons (buttons ok cancel ...)");
    if (!w.dialogue.set) return err(s.at, "a message needs its text");
    lay_out(buttons, &w);
    f_.windows.push_back(std::move(w));
    return true;
  }

  // The buttons in a row at the bottom right, the first on the left.
  static void lay_out(const std::vector<const Token*>& buttons, Window* w) {
    constexpr int kWidth = 80, kHeight = 26, kGap = 8, kMargin = 12, kBoxWidth = 320, kBoxHeight = 120;
    const int n = int(buttons.size());
    const int row = n * kWidth + (n - 1) * kGap;
    const int width = std::max(kBoxWidth, row + 2 * kMargin);
    w->box = Box{100, 100, width, kBoxHeight};
    for (int i = 0; i < n; ++i) {
      FormObject o;
      o.at = buttons[size_t(i)]->at;
      o.type = type_from_name(buttons[size_t(i)]->text);
      o.number = standard_number(o.type);
      o.box = Box{width - kMargin - row + i * (kWidth + kGap), kBoxHeight - kMargin - kHeight, kWidth, kHeight};
      w->objects.push_back(std::move(o));
    }
  }

  bool object(const Stmt& s, Window* w) {
    FormObject o;
    o.at = s.at;
    if (s.words.size() < 3 || s.words.size() > 4) return err(s.at, "object <number> [name] <type>");
    int64_t n = 0;
    if (!int_word(s.words[1], -6, 9999, &n, "an object number")) return false;
    o.number = int(n);
    const Token& type = s.words.back();
    o.type = type_from_name(type.text);
    if (o.type == -100 || o.type == 13 || o.type == 12 || o.type == 4 || o.type == 11 || o.type < 1 || o.type > 36)
      return err(type.at, "unknown object type '" + type.text + "'");
    const int code = standard_number(o.type);
    if (code && o.number != code)
      return err(s.words[1].at, "a " + type_name(o.type) + " button's number is " + std::to_string(code));
    if (!code && o.number < 0) return err(s.words[1].at, "numbers below 0 belong to the standard buttons");
    // A standard button's number is its exit code: every dialog has its own.
    const auto same = std::find_if(w->objects.begin(), w->objects.end(), [&](const FormObject& b) { return b.number == o.number; });
    const Where first = code ? (same == w->objects.end() ? o.at : same->at) : numbers_.emplace(o.number, o.at).first->second;
    if (first.line != o.at.line || first.column != o.at.column)
      return err(s.words[1].at, "object " + std::to_string(o.number) + " defined twice (first at " +
                                    std::to_string(first.line) + ":" + std::to_string(first.column) + ")");
    if (s.words.size() == 4) {
      if (code) return err(s.words[2].at, "a standard button has no name");
      if (!name_word(s.words[2], kMaxName, &o.name)) return false;
    }
    if (s.has_block)
      for (const Stmt& k : s.block)
        if (!object_key(k, &o)) return false;
    if (!check_edit(o)) return false;
    w->objects.push_back(std::move(o));
    return true;
  }

  bool object_key(const Stmt& k, FormObject* o) {
    const std::string& key = k.words[0].text;
    if (k.has_block) return err(k.block_at, "'" + key + "' opens no block");
    int64_t v = 0;
    if (key == "box") return box(k, &o->box);
    if (key == "text") return texts(k, 1, &o->text);
    if (key == "help") return texts(k, 1, &o->help);
    if (key == "font") return font(k, &o->fields);
    if (field_named(key)) return field(k, &o->fields);
    if (key == "value" || key == "template" || key == "classes") {
      if (!has_edit_text(o->type)) return err(k.words[0].at, key + " belongs to edit fields and combo boxes");
      if (key == "value") return texts(k, 1, &o->value);
      if (k.words.size() != 2 || !k.words[1].quoted) return err(k.at, key + " takes one quoted text");
      (key == "template" ? o->templ : o->classes) = k.words[1].text;
      return true;
    }
    if (key == "entry") {
      if (!has_entries(o->type)) return err(k.words[0].at, "entries belong to choices, selections, combo boxes and registers");
      Entry e;
      e.at = k.at;
      if (k.words.size() < 3 || !int_word(k.words[1], INT32_MIN, INT32_MAX, &v, "an entry value")) return k.words.size() >= 3 ? false : err(k.at, "entry <value> <text>");
      e.value = int32_t(v);
      if (!texts(k, 2, &e.text)) return false;
      o->entries.push_back(std::move(e));
      return true;
    }
    if (key == "current") {
      if (k.words.size() != 2 || !int_word(k.words[1], -1, 32767, &v, "the current entry")) return k.words.size() == 2 ? false : err(k.at, "current <entry>");
      o->current = int(v);
      return true;
    }
    if (key == "parent") {
      if (k.words.size() != 4 || k.words[2].text != "page") return err(k.at, "parent <register> page <page>");
      if (!int_word(k.words[1], 0, 9999, &v, "a register number")) return false;
      o->parent = int(v);
      o->parent_at = k.words[1].at;
      if (!int_word(k.words[3], 0, 4095, &v, "a page")) return false;
      o->page = int(v);
      return true;
    }
    if (key == "icon") {
      if (k.words.size() != 2) return err(k.at, "icon takes one file name");
      if (o->type != 10 && o->type != 20 && o->type != 16 && o->type != 26) return err(k.words[0].at, "this object shows no icon");
      return file_word(k.words[1], FileKind::icon, &o->icon_file);
    }
    if (key == "vector") {
      if (k.words.size() != 2) return err(k.at, "vector takes one file name");
      if (o->type != 21) return err(k.words[0].at, "only a graphic object shows a vector object");
      return file_word(k.words[1], FileKind::vector, &o->vector_file);
    }
    static const std::map<std::string, int FormObject::*> refs{{"text-pool", &FormObject::text_pool},
                                                                {"icon-pool", &FormObject::icon_pool},
                                                                {"bitmap-pool", &FormObject::bitmap_pool},
                                                                {"vector-pool", &FormObject::vector_pool}};
    if (auto r = refs.find(key); r != refs.end()) {
      if (k.words.size() != 2 || !int_word(k.words[1], 0, 32767, &v, "a pool id")) return k.words.size() == 2 ? false : err(k.at, key + " <id>");
      o->*(r->second) = int(v);
      return true;
    }
    return err(k.words[0].at, "unknown key '" + key + "' in an object");
  }

  // An edit value must fit the places of its template.
  bool check_edit(const FormObject& o) {
    if (!has_edit_text(o.type) || !o.value.set) return true;
    const size_t places = o.templ ? utf8_length(*o.templ) : kDefaultTemplate;
    for (size_t k = 0; k < o.value.by_language.size(); ++k)
      if (utf8_length(o.value.by_language[k]) > places)
        return err(o.at, "the value of object " + std::to_string(o.number) + " (" + f_.languages[k] + ", " +
                             std::to_string(utf8_length(o.value.by_language[k])) + " characters) does not fit its field of " +
                             std::to_string(places) + " places");
    return true;
  }

  // Registers named as parents exist in the same window; pool references name entries.
  bool check_parents() {
    for (const Window& w : f_.windows)
      for (const FormObject& o : w.objects) {
        if (o.parent >= 0) {
          auto reg = std::find_if(w.objects.begin(), w.objects.end(), [&](const FormObject& r) { return r.number == o.parent; });
          if (reg == w.objects.end())
            return err(o.parent_at, "object " + std::to_string(o.number) + " lies on register " + std::to_string(o.parent) +
                                        ", which window " + std::to_string(w.number) + " does not have");
          if (reg->type != 35) return err(o.parent_at, "object " + std::to_string(o.parent) + " is no register");
        }
        const std::pair<int, int> uses[] = {{o.text_pool, kTextPool}, {o.icon_pool, kIconPool},
                                            {o.bitmap_pool, kBitmapPool}, {o.vector_pool, kVectorPool}};
        for (const auto& use : uses) {
          const int id = use.first, pool = use.second;
          if (id < 0) continue;
          const bool found = std::any_of(f_.pools.begin(), f_.pools.end(), [&](const PoolEntry& e) { return e.pool == pool && e.id == id; });
          if (!found) return err(o.at, "object " + std::to_string(o.number) + " uses pool entry " + std::to_string(id) + ", which is not defined");
        }
      }
    return true;
  }

  Form& f_;
  const std::vector<std::string>& search_;
  Failure* fail_ = nullptr;
  std::map<std::string, Where> names_;
  std::map<int, Where> numbers_;
};

}  // namespace

int type_from_name(const std::string& word) {
  for (const TypeName& t : kTypes)
    if (word == t.name) return t.type;
  int64_t v = 0;
  return number(word, &v) && v >= 0 && v < 256 ? int(v) : -100;
}

std::string type_name(int type) {
  for (const TypeName& t : kTypes)
    if (t.type == type) return t.name;
  return std::to_string(type);
}

ParseResult parse_form(const std::string& file, const std::string& text, const std::vector<std::string>& search) {
  ParseResult r;
  r.form.file = file;
  r.form.languages = {"en"};
  Failure fail;
  auto message = [&](Where w, const std::string& m) {
    return file + ":" + std::to_string(w.line) + ":" + std::to_string(w.column) + ": " + m;
  };
  Where bad;
  if (!check_utf8(text, &bad)) {
    r.error = message(bad, "invalid UTF-8");
    return r;
  }
  std::vector<Stmt> all;
  Lexer lexer(text);
  if (!lexer.read(&all, &fail)) {
    r.error = message(fail.at, fail.message);
    return r;
  }
  Reader reader(&r.form, search);
  if (!reader.top(all, &fail)) {
    r.error = message(fail.at, fail.message);
    return r;
  }
  r.ok = true;
  return r;
}

ParseResult parse_form_file(const std::string& file, const std::vector<std::string>& search) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ParseResult r;
    r.error = file + ":0:0: cannot be read";
    return r;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parse_form(file, text, search);
}

}  // namespace qe::formc
