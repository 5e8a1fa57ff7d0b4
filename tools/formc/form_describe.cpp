#include "form_describe.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Sarvint9.h"
#include "editors/shared/resource_header.h"
#include "form_parse.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/images/bitmap.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "utf.h"

namespace fs = std::filesystem;

namespace qe::formc {
using namespace qe::rscheader;
namespace {

constexpr int kInfoLanguage = 14;
constexpr uint32_t kAttrTextFromPool = 0x200000, kAttrImageFromPool = 0x100000, kAttrVectorFromPool = 0x40000000;
// What the compiler gives a graphic object with its drawing.
constexpr uint32_t kAttrFitDrawing = 0x800;
constexpr int kScratchTree = 0;

struct PoolSource {
  int kind;
  const char* word;
  int names, texts;  // memory-list sources of the names and of the texts (0: none)
  const char* default_prefix;
};
constexpr PoolSource kPools[] = {{-2, "text", -1024, -1023, "TXT_ID_"},
                                 {-3, "icon", -1008, 0, "ICON_ID_"},
                                 {-4, "bitmap", -992, 0, "BMP_ID_"},
                                 {-6, "font", -976, -975, "FONT_ID_"},
                                 {-7, "vector", -960, 0, "VEC_ID_"}};

bool uses_text(int type) {
  static const int kTypes[] = {1, 2, 5, 6, 10, 15, 16, 20, 21, 24, 32};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::string quote(const std::u16string& s) {
  std::string out = "\"";
  for (char c : utf8(s)) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out + "\"";
}

bool is_default_name(const std::string& n, const char* prefix) {
  const size_t p = std::strlen(prefix);
  return n.compare(0, p, prefix) == 0 && n.size() > p &&
         std::all_of(n.begin() + long(p), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> narrow_list(int source) {
  int count = 0;
  // Names travel as 8-bit text.
  auto** list = reinterpret_cast<char**>(__qe_get_textlist(source, -1, &count, 1));
  std::vector<std::string> out;
  for (int i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, count);
  return out;
}

std::vector<std::u16string> wide_list(int source) {
  int count = 0;
  qe_wchar** list = qe_get_textlistW(source, -1, &count);
  std::vector<std::u16string> out;
  for (int i = 0; list && i < count; ++i) out.emplace_back(list[i] ? list[i] : u"");
  if (list) qe_free_list(list, count);
  return out;
}

std::vector<std::string> name_table(bool trees) {
  int32_t used = 0, free_slots = 0;
  char** names = nullptr;
  const int n = trees ? qe_get_tree_defs(&used, &free_slots, &names) : qe_get_obj_defs(&used, &free_slots, &names);
  std::vector<std::string> out;
  for (int i = 0; names && i < n; ++i) out.emplace_back(names[i] ? names[i] : "");
  if (names) qe_free_list(names, n);
  return out;
}

std::vector<Object> tree_records(int tree) {
  int count = 0;
  auto* r = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  std::vector<Object> out(r, r + (r ? count : 0));
  qe_free(r);
  return out;
}

// Every text of a loaded resource by a key: "T tree obj", "F tree", "H tree
// obj", "E tree obj", "P tree obj entry", "A id", "N id" (font names).
using TextMap = std::map<std::string, std::u16string>;

std::u16string buffer_text(const std::vector<qe_wchar>& b) { return std::u16string(b.data()); }

TextMap collect_texts(const std::vector<int>& trees) {
  TextMap m;
  const size_t room = size_t(std::max(qe_sizeof_data(), 4096));
  std::vector<qe_wchar> a(room, 0), b(room, 0), c(room, 0);
  for (int t : trees) {
    std::fill(a.begin(), a.end(), 0);
    if (qe_get_captionW(t, -1, a.data()) >= 0) m["F " + std::to_string(t)] = buffer_text(a);
    if (qe_wchar* message = qe_get_dialog_info(-1, t, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      m["D " + std::to_string(t)] = message;
      qe_free(message);
    }
    for (const Object& o : tree_records(t)) {
      if (o.typ == 12) continue;
      const int n = o.typ == 13 ? -1 : o.name;
      const std::string key = std::to_string(t) + " " + std::to_string(n);
      std::fill(a.begin(), a.end(), 0);
      if (o.typ == 13) continue;  // windows take no help text
      if (o.help >= 0 && qe_get_obj_helpW(t, n, a.data()) >= 0) m["H " + key] = buffer_text(a);
      std::fill(a.begin(), a.end(), 0);
      // Lists, list texts and graphic boxes show their text as a caption.
      const bool caption = o.typ == 6 || o.typ == 21 || o.typ == 32;
      if (uses_text(o.typ) && !(o.attr & kAttrTextFromPool) &&
          (caption ? qe_get_captionW(t, n, a.data()) : qe_get_textW(t, n, a.data(), -1)) >= 0)
        m["T " + key] = buffer_text(a);
      if (o.typ == 3 || o.typ == 34) {
        std::fill(a.begin(), a.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        std::fill(c.begin(), c.end(), 0);
        if (qe_get_etextW(t, n, a.data(), b.data(), c.data()) >= 0) {
          m["E " + key] = buffer_text(a);
          m["ET " + key] = buffer_text(b);
          m["EC " + key] = buffer_text(c);
        }
      }
      if (o.typ == 7 || o.typ == 8 || o.typ == 34 || o.typ == 35) {
        qe_wchar** list = nullptr;
        int32_t* values = nullptr;
        int count = 0, pos = 0;
        int32_t* kinds = nullptr;
        qe_wchar* chars = nullptr;
        const int r = o.typ == 35 ? qe_get_registerW(t, n, &list, &values, &kinds, &chars, &count, &pos)
                                  : qe_get_para_objW(t, n, &list, &values, &count, &pos);
        if (r >= 0) {
          m["PC " + key] = utf16(std::to_string(count));
          m["PP " + key] = utf16(std::to_string(pos));
          for (int i = 0; i < count; ++i) {
            m["P " + key + " " + std::to_string(i)] = list && list[i] ? list[i] : u"";
            m["PV " + key + " " + std::to_string(i)] = utf16(std::to_string(values ? values[i] : 0));
          }
        }
        if (list) qe_free_list(list, count);
        qe_free(values);
        qe_free(kinds);
        qe_free(chars);
      }
    }
  }
  const std::vector<std::u16string> pool_texts = wide_list(-1023), font_names = wide_list(-975);
  std::vector<int16_t> ids(pool_texts.size() + 1), types(ids.size());
  qe_get_obj_typs(-2, types.data(), ids.data(), int(pool_texts.size()));
  for (size_t i = 0; i < pool_texts.size(); ++i) m["A " + std::to_string(ids[i])] = pool_texts[i];
  std::vector<int16_t> fids(font_names.size() + 1), ftypes(fids.size());
  qe_get_obj_typs(-6, ftypes.data(), fids.data(), int(font_names.size()));
  for (size_t i = 0; i < font_names.size(); ++i) m["N " + std::to_string(fids[i])] = font_names[i];
  return m;
}

// The trees of the current resource, by number.
std::vector<int> tree_numbers() {
  std::vector<int> out;
  const size_t slots = name_table(true).size();
  for (int t = 0; t < int(slots); ++t) {
    Object d{};
    if (qe_get_obj_desc(t, -1, &d) >= 0 && d.typ == 13) out.push_back(t);
  }
  return out;
}

bool write_bytes(const std::string& path, const std::string& bytes);

// A vector object the server holds, as the bytes of a .qvo file; empty for none.
std::string vector_data(int tree, int object) {
  long size = 0;
  void* data = tree < 0 ? qe_get_image(tree, object, &size) : qe_get_data(tree, object, 6, nullptr, &size);
  std::string bytes = data && size > 0 ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
  if (data) qe_free(data);
  return bytes;
}

struct Describer {
  std::vector<std::string> languages;
  std::vector<TextMap> texts;  // per language
  std::map<int, Object> fresh;  // a new object's description by type (13: a new window)
  std::string out;
  std::string resource, files_dir, failure;  // failure: the first file that could not be written

  void line(int depth, const std::string& s) { out += std::string(size_t(depth) * 2, ' ') + s + "\n"; }

  // "key" with the texts of all languages: one when they agree.
  void texts_line(int depth, const std::string& word, const std::string& key, bool skip_empty) {
    if (!texts[0].count(key)) return;
    bool same = true;
    for (size_t k = 1; k < texts.size(); ++k) same = same && texts[k][key] == texts[0][key];
    if (same && skip_empty && texts[0][key].empty()) return;
    std::string s = word;
    if (same) {
      s += " " + quote(texts[0][key]);
    } else {
      for (size_t k = 0; k < texts.size(); ++k) s += " " + languages[k] + " " + quote(texts[k][key]);
    }
    line(depth, s);
  }

  static std::string hex(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
  }

  // The fields whose bytes differ from a new object of the type.
  void fields(int depth, const Object& have, const Object& base) {
    struct F {
      const char* key;
      int offset, size;
      bool hex;
    };
    static constexpr F kF[] = {{"handle", 4, 4, true}, {"attr", 8, 4, true}, {"stat", 12, 1, false},
                               {"group", 13, 1, false}, {"position", 14, 1, false}, {"design", 15, 1, false},
                               {"elements", 38, 2, true}, {"color", 40, 1, false}, {"font-height", 41, 1, false},
                               {"font-type", 42, 1, false}, {"text-color", 43, 1, false}, {"hotkey", 44, 1, false},
                               {"mouse", 45, 1, false}, {"active-color", 46, 1, false}, {"event-mode", 47, 1, false},
                               {"bytes48", 48, 16, false}, {"ext-bytes", 72, 8, false}};
    const auto* a = reinterpret_cast<const uint8_t*>(&have);
    const auto* b = reinterpret_cast<const uint8_t*>(&base);
    for (const F& f : kF) {
      if (std::memcmp(a + f.offset, b + f.offset, size_t(f.size)) == 0) continue;
      std::string s = f.key;
      if (f.size > 4) {
        for (int i = 0; i < f.size; ++i) s += " " + std::to_string(a[f.offset + i]);
      } else {
        uint64_t v = 0;
        for (int i = 0; i < f.size; ++i) v |= uint64_t(a[f.offset + i]) << (8 * i);
        s += " " + (f.hex ? hex(v) : std::to_string(v));
      }
      line(depth, s);
    }
  }

  void window(int t, const std::string& name, const std::vector<std::string>& object_names) {
    const std::vector<Object> records = tree_records(t);
    if (records.empty()) return;
    const Object& w = records[0];
    line(0, "window " + std::to_string(t) + (name.empty() ? "" : " " + name) + " {");
    if (w.structur != -1) line(1, w.structur == 2 ? "kind dialog" : "kind " + std::to_string(w.structur));
    line(1, "box " + std::to_string(w.x) + " " + std::to_string(w.y) + " " + std::to_string(w.width) + " " +
                std::to_string(w.height));
    fields(1, w, fresh[13]);
    texts_line(1, "text", "F " + std::to_string(t), true);
    texts_line(1, "dialogue", "D " + std::to_string(t), false);
    for (size_t i = 1; i < records.size(); ++i)
      if (records[i].typ != 12) object(t, records[i], object_names);
    line(0, "}");
  }

  void object(int t, const Object& o, const std::vector<std::string>& names) {
    const bool standard = o.name < 0;
    std::string name = !standard && size_t(o.name) < names.size() ? names[size_t(o.name)] : "";
    if (name == " " || is_default_name(name, "NAME_")) name.clear();
    line(1, "object " + std::to_string(o.name) + (name.empty() ? "" : " " + name) + " " + type_name(o.typ) + " {");
    line(2, "box " + std::to_string(o.x) + " " + std::to_string(-o.y - o.height) + " " + std::to_string(o.width) + " " +
                std::to_string(o.height));
    Object have = o;
    if (o.refer_to_obj >= 0) line(2, "parent " + std::to_string(o.refer_to_obj) + " page " + std::to_string(o.refer_to_nr));
    if (o.attr & kAttrTextFromPool) {
      line(2, "text-pool " + std::to_string(o.text));
      have.attr &= ~kAttrTextFromPool;
    }
    if (o.attr & kAttrVectorFromPool) {
      line(2, "vector-pool " + std::to_string(o.typ == 21 ? o.font_fcolor : o.structur));
      have.attr &= ~kAttrVectorFromPool;
      if (o.typ == 21) have.font_fcolor = fresh[o.typ].font_fcolor;
    } else if (o.attr & kAttrImageFromPool) {
      const bool bitmap = o.typ == 21 || o.typ == 33;
      line(2, std::string(bitmap ? "bitmap-pool " : "icon-pool ") + std::to_string(bitmap ? o.text : o.structur));
      have.attr &= ~kAttrImageFromPool;
    } else if (o.typ == 21) {
      // A drawing of its own: its file, which brings the fitting attribute along.
      const std::string drawing = vector_data(t, o.name);
      if (!drawing.empty()) {
        const std::string file = resource + ".object" + std::to_string(t) + "_" + std::to_string(o.name) + ".qvo";
        std::error_code ec;
        fs::create_directories(files_dir, ec);
        if (!write_bytes(files_dir + "/" + file, drawing) && failure.empty()) failure = file;
        line(2, "vector \"" + file + "\"");
        have.attr &= ~kAttrFitDrawing;
      }
    }
    fields(2, have, fresh[o.typ]);
    const std::string key = std::to_string(t) + " " + std::to_string(o.name);
    texts_line(2, "text", "T " + key, true);
    texts_line(2, "help", "H " + key, false);
    if (texts[0].count("E " + key)) {
      line(2, "template " + quote(texts[0]["ET " + key]));
      line(2, "classes " + quote(texts[0]["EC " + key]));
      texts_line(2, "value", "E " + key, true);
    }
    const int count = texts[0].count("PC " + key) ? std::stoi(utf8(texts[0]["PC " + key])) : 0;
    for (int i = 0; i < count; ++i)
      texts_line(2, "entry " + utf8(texts[0]["PV " + key + " " + std::to_string(i)]),
                 "P " + key + " " + std::to_string(i), false);
    if (count > 0 && texts[0]["PP " + key] != u"0") line(2, "current " + utf8(texts[0]["PP " + key]));
    line(1, "}");
  }

  // New objects of every type in a scratch resource: what a description leaves out.
  void learn_defaults() {
    const int scratch = qe_rs_creatA("formc_defaults");
    if (scratch < 0) return;
    qe_obj_insert(-1, 13, 0, kScratchTree, 0, -1, -1);
    qe_get_obj_desc(kScratchTree, -1, &fresh[13]);
    int number = 0;
    for (int type = 1; type <= 36; ++type) {
      if (type == 4 || type == 11 || type == 12 || type == 13) continue;
      const int code = type == 9 ? -2 : type == 14 ? -3 : type == 17 ? -4 : type == 18 ? -5 : type == 19 ? -6 : 0;
      // A menu item goes into the menu made before it (type 15).
      const int group = type == 16 ? 0 : -1;
      const int got = qe_obj_insert(kScratchTree, code ? code : type, 0, code ? code : number, 0, group, -1);
      if (got != -1) qe_get_obj_desc(kScratchTree, got, &fresh[type]);
      ++number;
    }
    // As loading shows a new edit field that was saved: its value bytes
    // cleared and a text colour of 0 read as the default.
    Object& edit = fresh[3];
    std::memset(reinterpret_cast<uint8_t*>(&edit) + 48, 0, 16);
    if (edit.font_fcolor == 0) edit.font_fcolor = 0xFF;
    fresh[26].h_pos |= 1;  // as the compiler makes sliders
    qe_rs_free(scratch);
  }
};

int32_t header_word(const std::string& rsc, int word) {
  std::ifstream in(rsc, std::ios::binary);
  uint8_t b[4] = {};
  in.seekg(word * 4);
  in.read(reinterpret_cast<char*>(b), 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// A copy of the resource with one language's text files beside its .rsc.
bool stage_language(const std::string& base, const std::string& code, const std::string& dir) {
  std::error_code ec;
  const fs::path from(base);
  const std::string name = from.filename().string();
  const fs::path lang = from.parent_path() / code;
  fs::create_directories(dir, ec);
  bool ok = true;
  for (const char* ext : {".rsc", ".def"})
    ok = ok && fs::copy_file(base + ext, dir + "/" + name + ext, fs::copy_options::overwrite_existing, ec);
  for (const char* ext : {".txt", ".hin"}) {
    const fs::path src = lang / (name + ext);
    if (fs::exists(src)) ok = ok && fs::copy_file(src, dir + "/" + name + ext, fs::copy_options::overwrite_existing, ec);
  }
  return ok;
}

// The data of the icon and bitmap pools, read from the .rsc file itself (the
// server gives no pool images back): id -> bytes, per pool.
struct PoolImages {
  std::map<int, std::string> icons, bitmaps;
};

PoolImages read_pool_images(const std::string& rsc) {
  PoolImages out;
  std::ifstream in(rsc, std::ios::binary);
  const std::string f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto word = [&](size_t at) -> int32_t {
    if (at + 4 > f.size()) return 0;
    return int32_t(uint32_t(uint8_t(f[at])) | uint32_t(uint8_t(f[at + 1])) << 8 | uint32_t(uint8_t(f[at + 2])) << 16 |
                   uint32_t(uint8_t(f[at + 3])) << 24);
  };
  const int32_t format = word(52);
  if (format < 32 || format > 43) return out;
  size_t at = format <= 40 ? 96 : 104;
  at += size_t(std::max(word(0), 0)) * 80 + size_t(std::max(word(68), 0)) * 28;
  for (int32_t i = 0; i < word(72) && at < f.size(); ++i) {
    const int32_t id = word(at);
    const int32_t stored = format <= 40 ? 768 : word(at + 28);
    const size_t size = stored > 0 ? size_t(stored) : 768;
    at += format <= 40 ? 28 : 32;
    // A blank icon (no data of its own, or no icon file in it) has no file.
    const std::string data = f.substr(std::min(at, f.size()), size);
    if (stored > 0 && data.size() >= 4 && data.compare(0, 4, std::string("\0\0\1\0", 4)) == 0) out.icons[id] = data;
    at += size;
  }
  std::vector<std::pair<int32_t, size_t>> records;
  for (int32_t i = 0; i < word(76) && at < f.size(); ++i, at += 32)
    records.emplace_back(word(at), size_t(std::abs(word(at + 28))));
  for (auto [id, size] : records) {
    out.bitmaps[id] = f.substr(std::min(at, f.size()), size);
    at += size;
  }
  return out;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return !bytes.empty() && out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
}

}  // namespace

bool describe_resource(const std::string& rsc_arg, const std::string& files_dir, std::string* text, std::string* error) {
  std::string base = rsc_arg;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".rsc") == 0) base.resize(base.size() - 4);
  base = fs::absolute(base).string();
  const std::string name = fs::path(base).filename().string();
  if (!fs::exists(base + ".rsc")) {
    *error = base + ".rsc: no such resource";
    return false;
  }
  Describer d;
  qe_error_action(QE_ERROR_CALLBACK, [](qe_error_record*) { return 0; });
  const char* main_code = qe_get_lang_dir(header_word(base + ".rsc", kInfoLanguage));
  d.languages.push_back(main_code ? main_code : "en");
  std::vector<std::string> others;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(base).parent_path(), ec))
    if (e.is_directory() && fs::exists(e.path() / (name + ".txt")) && qe_get_lang_id(e.path().filename().c_str()) >= 0 &&
        e.path().filename() != d.languages[0])
      others.push_back(e.path().filename().string());
  std::sort(others.begin(), others.end());
  d.languages.insert(d.languages.end(), others.begin(), others.end());
  d.learn_defaults();

  const int rsc = qe_rs_load_ext(base.c_str(), 0, QE_RS_LOAD_EDITOR, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
  if (rsc < 0) {
    *error = base + ".rsc: the server could not load it";
    return false;
  }
  const std::vector<int> trees = tree_numbers();
  d.texts.push_back(collect_texts(trees));
  const std::string stage = fs::temp_directory_path().string() + "/formc-describe." + std::to_string(getpid());
  for (size_t k = 1; k < d.languages.size(); ++k) {
    const std::string dir = stage + "/" + std::to_string(k);
    const int other = stage_language(base, d.languages[k], dir)
                          ? qe_rs_load_ext((dir + "/" + name).c_str(), 0, QE_RS_LOAD_EDITOR, 0, 0, 0, 0, 0, 0, nullptr,
                                           nullptr, nullptr)
                          : -1;
    if (other < 0) {
      *error = base + ": language " + d.languages[k] + " could not be loaded";
      fs::remove_all(stage, ec);
      qe_rs_free(rsc);
      return false;
    }
    d.texts.push_back(collect_texts(trees));
    qe_rs_free(other);
    qe__rs_change(rsc);
  }
  fs::remove_all(stage, ec);

  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  d.line(0, "resource " + name);
  d.line(0, "edition " + std::to_string(info[21]));
  std::string langs = "languages";
  for (const std::string& l : d.languages) langs += " " + l;
  d.line(0, langs);
  bool ok = true;
  const PoolImages images = read_pool_images(base + ".rsc");
  for (const PoolSource& p : kPools) {
    const std::vector<std::string> names = narrow_list(p.names);
    std::vector<int16_t> ids(names.size() + 1), types(ids.size());
    qe_get_obj_typs(p.kind, types.data(), ids.data(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      std::string s = std::string("pool ") + p.word + " " + std::to_string(ids[i]);
      if (!names[i].empty() && !is_default_name(names[i], p.default_prefix)) s += " " + names[i];
      const std::string id = std::to_string(ids[i]);
      if (p.kind == -2 || p.kind == -6) {
        std::string tail;
        const std::string key = (p.kind == -2 ? "A " : "N ") + id;
        bool same = true;
        for (size_t k = 1; k < d.texts.size(); ++k) same = same && d.texts[k][key] == d.texts[0][key];
        if (same) tail = " " + quote(d.texts[0][key]);
        else
          for (size_t k = 0; k < d.texts.size(); ++k) tail += " " + d.languages[k] + " " + quote(d.texts[k][key]);
        s += tail;
      } else if (p.kind == -7) {
        const std::string drawing = vector_data(-7, ids[i]);
        if (!drawing.empty()) {
          const std::string file = name + "." + p.word + id + ".qvo";
          fs::create_directories(files_dir, ec);
          if (!write_bytes(files_dir + "/" + file, drawing)) {
            *error = base + ".rsc: the drawing of vector pool entry " + id + " could not be written";
            ok = false;
          }
          s += " \"" + file + "\"";
        }
      } else if (p.kind == -3 || p.kind == -4) {
        const std::string file = name + "." + p.word + id + (p.kind == -3 ? ".ico" : ".bmp");
        const auto& data = p.kind == -3 ? images.icons : images.bitmaps;
        const auto found = data.find(ids[i]);
        if (found == data.end() && p.kind == -3) {
          d.line(0, s);
          continue;
        }
        fs::create_directories(files_dir, ec);
        if (found == data.end() || !write_bytes(files_dir + "/" + file, found->second)) {
          *error = base + ".rsc: the data of " + p.word + " pool entry " + id + " could not be read";
          ok = false;
        }
        s += " \"" + file + "\"";
      }
      d.line(0, s);
    }
  }
  const std::vector<std::string> tree_names = name_table(true), object_names = name_table(false);
  d.resource = name, d.files_dir = files_dir;
  for (int t : trees) {
    std::string tn = size_t(t) < tree_names.size() ? tree_names[size_t(t)] : "";
    if (tn == " " || is_default_name(tn, "TREE_") || is_default_name(tn, "NAME_")) tn.clear();
    d.window(t, tn, object_names);
  }
  if (!d.failure.empty()) {
    *error = base + ".rsc: the drawing " + d.failure + " could not be written";
    ok = false;
  }
  qe_rs_free(rsc);
  *text = d.out;
  return ok;
}

}  // namespace qe::formc
