#include "rsc_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <map>

#include "library/files/files.h"
#include "library/core/heap.h"
#include "lookup.h"
#include "resources.h"
#include "rsc_format.h"
#include "server/core/request_loop.h"
#include "library/text/text.h"
#include "trees.h"

namespace qe {

// ---- Decoding ----

namespace {

// The word after "Encoding:" when a "/****" line follows it (the entry lies
// inside the header box); empty otherwise.
std::string encoding_entry(const uint8_t* data, int32_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  size_t at = s.find("Encoding:");
  if (at == std::string_view::npos || s.find("/****", at) == std::string_view::npos) return {};
  size_t p = at + 9;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  std::string word;
  while (p < s.size() && word.size() < 48 && s[p] != ' ' && s[p] != '\t' && s[p] != '\r' && s[p] != '\n' &&
         s[p] != '*')
    word += s[p++];
  return word;
}

}  // namespace

char16_t* decode_text_buffer(const uint8_t* data, int32_t size, int32_t* units) {
  if (!data || size < 0) size = 0;
  // Every form needs at most one unit per byte, plus the mark and a terminator.
  auto* out = static_cast<char16_t*>(qe_alloc((static_cast<long>(size) + 2) * 2));
  if (!out) return nullptr;
  int32_t n = 0;
  out[n++] = 0xFEFF;
  bool done = true;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (int32_t i = 2; i + 1 < size; i += 2) out[n++] = static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    for (int32_t i = 2; i + 1 < size; i += 2) out[n++] = static_cast<char16_t>(data[i] << 8 | data[i + 1]);
  } else {
    done = false;
  }
  std::string encoding;
  const uint8_t* body = data;
  int32_t body_size = size;
  if (!done && size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    encoding = "utf-8";
    body += 3;
    body_size -= 3;
  } else if (!done) {
    encoding = encoding_entry(data, size);
  }
  if (!done && qe_is_utf8(encoding.c_str())) {
    // The converter stops at a zero byte: convert line runs between zeros.
    std::string chunk;
    for (int32_t i = 0; i <= body_size; ++i) {
      if (i == body_size || body[i] == 0) {
        n += utf8_to_wcs(chunk.c_str(), reinterpret_cast<qe_wchar*>(out + n));
        chunk.clear();
        if (i < body_size) out[n++] = 0;
      } else {
        chunk += static_cast<char>(body[i]);
      }
    }
    done = true;
  } else if (!done && !encoding.empty() && encoding.find('/') == std::string::npos) {
    // A code table of the installation's table directory, never a path.
    if (code_table* table = qe_load_codetable(encoding.c_str())) {
      for (int32_t i = 0; i < body_size; ++i) out[n++] = static_cast<char16_t>(qe_local_to_unicode(table, body[i]));
      qe_free_codetable(table);
      done = true;
    }
  }
  if (!done)
    for (int32_t i = 0; i < body_size; ++i) out[n++] = body[i];
  out[n] = 0;
  if (units) *units = n;
  return out;
}

std::string format_text_key(char letter, long number, long entry) {
  char key[48];
  if (entry >= 0) std::snprintf(key, sizeof key, "%c%06ld/%ld", letter, number, entry);
  else std::snprintf(key, sizeof key, "%c%06ld", letter, number);
  return key;
}

// ---- Writing ----

namespace {

void put16(std::vector<uint8_t>& out, char16_t c) {
  out.push_back(static_cast<uint8_t>(c & 0xff));
  out.push_back(static_cast<uint8_t>(c >> 8));
}

void put_ascii(std::vector<uint8_t>& out, const std::string& s) {
  for (unsigned char c : s) put16(out, c);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data) {
  int fd = qe_creatA(path.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 64000));
    if (qe_write(fd, data.data() + done, chunk) != chunk) {
      qe_close(fd);
      return false;
    }
    done += static_cast<size_t>(chunk);
  }
  return qe_close(fd) >= 0;
}

std::string framed(int column, const std::string& text) {
  std::string line = "/*" + std::string(76, ' ') + "*/";
  if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
  line.replace(static_cast<size_t>(column), text.size(), text);
  line.resize(80);
  return line;
}

std::string base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

void write_text_line(std::vector<uint8_t>& out, const char16_t* text, size_t length, bool lf_only) {
  for (size_t i = 0; text && i < length; ++i) put16(out, text[i]);
  if (!lf_only) put16(out, u'\r');
  put16(out, u'\n');
}

void write_header_box(std::vector<uint8_t>& out, const char* file_name, const char* title, long edition,
                      long format) {
  // A build that must give the same bytes each time names its date
  // (SOURCE_DATE_EPOCH, in UTC, as reproducible builds do).
  std::tm tm{};
  if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed && *fixed) {
    const std::time_t when = static_cast<std::time_t>(std::atoll(fixed));
    gmtime_r(&when, &tm);
  } else {
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &tm);
  }
  char buf[160];
  const std::string rule = "/" + std::string(78, '*') + "/";
  std::vector<std::string> lines;
  lines.push_back(rule);
  lines.push_back(framed(19, std::string("R E S O U R C E   ") + title));
  lines.push_back(framed(2, ""));
  std::snprintf(buf, sizeof buf, "Filename:    '%s'", base_name(file_name).c_str());
  lines.push_back(framed(6, buf));
  std::snprintf(buf, sizeof buf, "Date:    %ld/%02ld/%02ld  %02ld:%02ld", static_cast<long>(tm.tm_year + 1900),
                static_cast<long>(tm.tm_mon + 1), static_cast<long>(tm.tm_mday), static_cast<long>(tm.tm_hour),
                static_cast<long>(tm.tm_min));
  lines.push_back(framed(10, buf));
  std::snprintf(buf, sizeof buf, "Rsc-format:    %ld", format);
  lines.push_back(framed(4, buf));
  std::snprintf(buf, sizeof buf, "Edition:    %ld", edition);
  lines.push_back(framed(7, buf));
  lines.push_back(rule);
  put16(out, 0xFEFF);
  for (const std::string& l : lines) {
    put_ascii(out, l);
    put_ascii(out, "\r\n");
  }
}

namespace {

struct KeyedText {
  int32_t index;  // position in its table: the order lines are written in
  std::string key;
  const char16_t* text;
};

void write_keyed(std::vector<uint8_t>& out, std::vector<KeyedText>& items, bool skip_empty) {
  std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.index < b.index; });
  for (const KeyedText& k : items) {
    const char16_t* t = k.text ? k.text : u"";
    if (skip_empty && !*t) continue;
    put_ascii(out, k.key + ":");
    write_text_line(out, t, wlen(t));
  }
}

// Calls f(record) for every record of every tree, trees in table order.
template <typename F>
void each_object(F f) {
  const RscGlobals& g = rsc();
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    for (obj_rec* r = g.trees[t]; r && r->typ != QE_END_OF_TREE; ++r) f(r);
}

}  // namespace

bool write_txt_file(const std::string& path, long format, long edition) {
  const RscGlobals& g = rsc();
  std::vector<uint8_t> out;
  std::string file = path + ".txt";
  write_header_box(out, file.c_str(), "T E X T F I L E", edition, format);
  std::vector<KeyedText> a, tf, e, p, h;
  for (int32_t i = 0; g.text_pool && i < g.text_pool_count; ++i)
    a.push_back({i, format_text_key('A', g.text_pool[i].id), static_cast<const char16_t*>(g.text_pool[i].data)});
  each_object([&](obj_rec* r) {
    if (uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text >= 0 && r->text < g.text_count)
      tf.push_back({r->text, format_text_key(r->typ == QE_FIRSTOBJECT ? 'F' : 'T', r->name), g.texts[r->text]});
    int32_t k = obj_etext_index(r);
    if (k >= 0 && k < g.etext_count) e.push_back({k, format_text_key('E', r->name), g.etext_values[k]});
    if (is_state_type(r->typ) && r->structur >= 0 && r->structur < g.state_desc_count) {
      const state_desc& d = g.state_descs[r->structur];
      for (int32_t n = 0; n < d.count; ++n) {
        int32_t at = d.first + n;
        if (at >= 0 && at < g.state_entry_count && g.entry_texts)
          p.push_back({at, format_text_key('P', r->name, n), g.entry_texts[at]});
      }
    }
    if (r->help >= 0 && r->help < g.help_count) h.push_back({r->help, format_text_key('H', r->name), g.help_texts[r->help]});
  });
  write_keyed(out, a, false);
  write_keyed(out, tf, true);
  write_keyed(out, e, false);
  write_keyed(out, p, false);
  write_keyed(out, h, false);
  return write_file(file, out);
}

bool write_def_file(const std::string& path) {
  const RscGlobals& g = rsc();
  std::string out;
  for (int32_t t = 0; t < g.tree_slots(); ++t) {
    if (g.tree_names[t]) out += g.tree_names[t];
    out += '\n';
  }
  for (int32_t n = 0; n < g.object_name_slots(); ++n) {
    const char* name = g.object_names[n];
    if (name && is_default_name(name)) out += "NAME_" + std::to_string(n);
    else if (name) out += name;
    out += '\n';
  }
  return write_file(path + ".def", std::vector<uint8_t>(out.begin(), out.end()));
}

bool write_hin_file(const std::string& path, long format, long edition, const char* own_name) {
  std::vector<uint8_t> out;
  std::string file = path + ".hin";
  write_header_box(out, file.c_str(), "D I A L O G U E F I L E", edition, format);
  const char16_t* text = rsc().dialog_text;
  char16_t* read = nullptr;
  if ((!text || !*text) && own_name) {
    int fd = qe_openA((std::string(own_name) + ".hin").c_str(), 0);
    if (fd >= 0) {
      long size = qe_get_size(fd);
      std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
      int got = bytes.empty() ? 0 : qe_read(fd, bytes.data(), static_cast<int>(bytes.size()));
      qe_close(fd);
      int32_t units = 0;
      read = decode_text_buffer(bytes.data(), got > 0 ? got : 0, &units);
      text = read;
    }
  }
  const char16_t* hash = text;
  while (hash && *hash && *hash != u'#') ++hash;
  if (hash && *hash) {
    // Line ends are LF in memory and CR LF in the file.
    for (const char16_t* c = hash; *c; ++c) {
      if (*c == u'\n') put16(out, u'\r');
      put16(out, *c);
    }
  }
  qe_free(read);
  return write_file(file, out);
}

// ---- Reading ----

namespace {

struct Line {
  std::u16string key;  // up to the colon; P keys canonical
  const char16_t* text;
  size_t length;
};

struct Expected {
  std::u16string key;
  char16_t** slot;
  int32_t order;      // position in its table
  bool window = false;
};

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// P keys are compared by object number, then entry number as numbers.
std::u16string canonical(std::u16string key) {
  if (key.empty() || key[0] != u'P') return key;
  size_t slash = key.find(u'/');
  if (slash == std::u16string::npos) return key;
  long object = 0, entry = 0;
  for (size_t i = 1; i < slash; ++i) {
    if (key[i] < u'0' || key[i] > u'9') return key;
    object = object * 10 + (key[i] - u'0');
    if (object > 100000000) return key;
  }
  for (size_t i = slash + 1; i < key.size(); ++i) {
    if (key[i] < u'0' || key[i] > u'9') return key;
    entry = entry * 10 + (key[i] - u'0');
    if (entry > 100000000) return key;
  }
  return widen(format_text_key('P', object, entry));
}

int group_of(char16_t c) {
  switch (c) {
    case u'A': case u'C': return 0;
    case u'F': case u'T': return 1;
    case u'E': return 2;
    case u'P': return 3;
    case u'H': return 4;
    default: return -1;
  }
}

void put_text(char16_t** slot, const Line* line) {
  if (!slot) return;
  checked_free(*slot);
  std::u16string t = line ? std::u16string(line->text, line->length) : std::u16string();
  *slot = mem_wcsdup(t.c_str());
}

bool keys_in_order(const std::vector<Line>& lines, const std::vector<Expected>& want) {
  if (lines.size() != want.size()) return false;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].key != want[i].key) return false;
  return true;
}

}  // namespace

int32_t assign_keyed_texts(const char16_t* text, int32_t units, const int32_t* header) {
  RscGlobals& g = rsc();
  // Lines, and where the keyed part begins.
  std::vector<Line> all;
  bool keyed = false;
  for (int32_t i = 0; i < units;) {
    int32_t end = i;
    while (end < units && text[end] != u'\n') ++end;
    const char16_t* l = text + i;
    size_t len = static_cast<size_t>(end - i);
    if (len && *l == 0xFEFF) {
      ++l;
      --len;
    }
    if (!keyed && len > 7 && l[0] != u'/' && l[7] == u':') keyed = true;
    if (keyed && len > 0) {
      size_t colon = 0;
      while (colon < len && l[colon] != u':') ++colon;
      if (colon < len) {
        const char16_t* t = l + colon + 1;
        size_t tl = len - colon - 1;
        while (tl && (*t == u'\r' || *t == u'\n')) {
          ++t;
          --tl;
        }
        all.push_back({canonical(std::u16string(l, colon)), t, tl});
      }
    }
    i = end + 1;
  }
  if (!keyed) return rsc_error(__LINE__, kRscErrDamaged);

  // The keys the loaded objects and pools expect, in table order.
  std::vector<Expected> want[5];
  for (int32_t i = 0; g.text_pool && i < g.text_pool_count; ++i)
    want[0].push_back({widen(format_text_key('A', g.text_pool[i].id)), reinterpret_cast<char16_t**>(&g.text_pool[i].data), i});
  std::map<int32_t, bool> object_text_numbers;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t) {
    for (obj_rec* r = g.trees[t]; r && r->typ != QE_END_OF_TREE; ++r) {
      if (uses_text(r) && !(r->attr & kAttrTextFromPool) && r->text >= 0 && r->text < g.text_count) {
        bool window = r->typ == QE_FIRSTOBJECT;
        want[1].push_back({widen(format_text_key(window ? 'F' : 'T', r->name)), &g.texts[r->text], r->text, window});
        if (!window) object_text_numbers[r->name] = true;
      }
      int32_t e = obj_etext_index(r);
      if (e >= 0 && e < g.etext_count) want[2].push_back({widen(format_text_key('E', r->name)), &g.etext_values[e], e});
      if (is_state_type(r->typ) && r->structur >= 0 && r->structur < g.state_desc_count) {
        const state_desc& d = g.state_descs[r->structur];
        for (int32_t k = 0; k < d.count; ++k) {
          int32_t at = d.first + k;
          if (at >= 0 && at < g.state_entry_count)
            want[3].push_back({widen(format_text_key('P', r->name, k)), &g.entry_texts[at], at});
        }
      }
      if (r->help >= 0 && r->help < g.help_count)
        want[4].push_back({widen(format_text_key('H', r->name)), &g.help_texts[r->help], r->help});
    }
  }
  for (auto& w : want) std::stable_sort(w.begin(), w.end(), [](auto& a, auto& b) { return a.order < b.order; });

  // Lines filed by letter, at most the expected count + 1000 each.
  std::vector<Line> lines[5];
  bool any_f = false;
  for (const Line& l : all) {
    int k = group_of(l.key[0]);
    if (k < 0 || lines[k].size() >= want[k].size() + 1000) continue;
    if (l.key[0] == u'F') any_f = true;
    lines[k].push_back(l);
  }
  const int32_t counts[5] = {header[kWTextPool], header[kWTexts], header[kWEtexts], header[kWStateEntries], header[kWHelp]};
  for (int k = 0; k < 5; ++k)
    if (static_cast<int64_t>(lines[k].size()) != counts[k]) rsc_error(__LINE__, kRscErrOpenTxt);

  // Window titles in files without F lines are found among the T lines.
  if (!any_f) {
    for (Expected& w : want[1]) {
      if (!w.window) continue;
      std::u16string as_t = u"T" + w.key.substr(1);
      auto& l = lines[1];
      bool from_end = object_text_numbers.count(std::stoi(std::string(w.key.begin() + 1, w.key.end())));
      if (from_end) {
        for (size_t i = l.size(); i-- > 0;)
          if (l[i].key == as_t) {
            l[i].key[0] = u'F';
            break;
          }
      } else {
        for (Line& x : l)
          if (x.key == as_t) {
            x.key[0] = u'F';
            break;
          }
      }
    }
  }

  for (int k = 0; k < 5; ++k) {
    bool in_order = keys_in_order(lines[k], want[k]) ||
                    (k == 0 && !lines[k].empty() && lines[k][0].key[0] == u'C');
    if (in_order) {
      for (size_t i = 0; i < want[k].size(); ++i) put_text(want[k][i].slot, i < lines[k].size() ? &lines[k][i] : nullptr);
      continue;
    }
    std::map<std::u16string, const Line*> by_key;
    for (const Line& l : lines[k]) by_key.emplace(l.key, &l);
    for (Expected& w : want[k]) {
      auto it = by_key.find(w.key);
      put_text(w.slot, it == by_key.end() ? nullptr : it->second);
    }
  }
  // Pool texts record their byte size.
  for (int32_t i = 0; g.text_pool && i < g.text_pool_count; ++i)
    if (g.text_pool[i].data) g.text_pool[i].size = static_cast<int32_t>((wlen(static_cast<char16_t*>(g.text_pool[i].data)) + 1) * 2);
  return 0;
}

void make_default_names(char** table, int32_t count, const char* prefix) {
  for (int32_t i = 0; table && i < count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s_%ld", prefix, static_cast<long>(i));
    checked_free(table[i]);
    table[i] = mem_strdup(name);
  }
}

int32_t read_def_names(const char* text, int32_t length) {
  RscGlobals& g = rsc();
  int32_t trees = g.tree_slots(), objects = g.object_name_slots();
  int32_t line = 0, i = 0;
  while (line < trees + objects) {
    if (i >= length) return rsc_error(__LINE__, line < trees ? kRscErrDamaged : kRscErrOpen);
    int32_t end = i;
    while (end < length && text[end] != '\n') ++end;
    char** slot = line < trees ? &g.tree_names[line] : &g.object_names[line - trees];
    checked_free(*slot);
    *slot = end > i ? mem_strdup(std::string(text + i, static_cast<size_t>(end - i)).c_str()) : nullptr;
    ++line;
    i = end + 1;
  }
  return 0;
}

// ---- Paths ----

std::string path_to_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string last_list_item(const std::string& list) {
  size_t semi = list.rfind(';');
  return semi == std::string::npos ? list : list.substr(semi + 1);
}

std::string strip_rsc_ext(std::string path) {
  size_t slash = path.rfind('/');
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".rsc") == 0 &&
      (slash == std::string::npos || path.size() - 4 > slash))
    path.resize(path.size() - 4);
  return path;
}

}  // namespace qe
