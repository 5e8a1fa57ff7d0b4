// The font cache: turning a font request into a loaded, current font.
#include "server/text/font_cache.h"

#include "library/resources/builtin_faces.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "library/files/files.h"
#include "library/trace/debug_channel.h"
#include "library/trace/trace.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/core/memory.h"
#include "server/core/standin_server.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/text_queries.h"
#include "server/forms/draw_env.h"
#include "server/win32/gdi_objects.h"
#include "server/text/glyphs.h"
#include "server/win32/windows_fonts.h"

namespace qe {
namespace {

constexpr char kCantLoad[] = "Sarvint9: Can't load font \"%s\", %s\n";
constexpr int kStandardHeights[] = {32, 24, 20, 18, 16, 14, 12, 10, 8};

// The built-in charset rows are the shared face table.
constexpr const auto& kBuiltinRows = qe::kBuiltinFaces;

struct LoadFontKey {
  font_entry* entry;
  int32_t task;
  int32_t key;
};

// A find_font result kept during a lookup scope.
struct FoundFont {
  int32_t type;
  int height;
  int index;
};

struct FontCache {
  std::vector<LoadFontKey> keys;
  std::vector<font_entry*> entries;
  std::vector<std::string> failed_font_names;
  std::map<int32_t, std::vector<font_entry*>> task_fonts;  // the server's own per-task lists
  std::vector<std::vector<std::string>> charset;           // rows of ten names; empty = built-in
  bool design_table = false;
  FontOpener opener = qe_openA;
  FontState state;
  int lookup_scopes = 0;
  std::vector<FoundFont> found;
  // What the names found depend on besides type and height.
  int32_t found_task = -1;
  const void* found_pool = nullptr;
  bool found_windows_faces = false;
};

FontCache& cache() {
  static FontCache c;
  return c;
}

std::u16string widen(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

// Face names are 8-bit; wider units cannot name a file and become '?'.
std::string narrow(const qe_wchar* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 0x100 ? static_cast<char>(*s) : '?');
  return out;
}

void set_name(qe_wchar* out, const std::u16string& name) {
  const size_t n = std::min<size_t>(name.size(), 32);
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n), out);
  out[n] = 0;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Field of the charset row for a face of the row (bits 26 and 25: proportional, serif).
int row_field(int32_t type) {
  const bool proportional = type & kFontProportional, serif = type & kFontSerif;
  if (proportional) return serif ? 2 : 1;
  return serif ? 4 : 3;
}

// Face of a family id; empty for ids of resource fonts and load-font keys.
std::string family_face(int32_t type) {
  const int32_t family = type & kFontFamilyBits;
  if (family >= kFontCharsetRow) return charset_face((family - kFontCharsetRow) / 16, row_field(type));
  if (family > kFamilyDiacritical) return {};
  // Windows face names.
  if (test_state_flag(36) && family != 0) {
    switch (family) {
      case 8: case 48: return "Times New Roman";
      case 24: return "Lucida Sans";
      case 32: return "Courier New";
      case 16: return "Arial";
      // The interface font's face once the system look supplied one.
      default: return interface_font().face.empty() ? "Arial" : interface_font().face;
    }
  }
  if (cache().design_table) {
    switch (family) {
      case 0: case 24: return charset_face(0, 3);
      case 8: return "TimesNewRoman";
      case 16: return "Arial";
      case 32: return charset_face(0, 4);
      case 40: case 56: return charset_face(0, 1);
      case 48: return charset_face(0, 2);
      default: return charset_face(0, 0);
    }
  }
  switch (family) {
    case 0: case 24: return "DeReded";
    case 8: return "Times";
    case 16: return "Helvetica";
    case 32: return "Courier";
    case 40: case 56: return "SansSerif";
    case 48: return "Serif";
    default: return "QeDiacritical";
  }
}

// Name of a resource's font or a load-font key (ids 8..0xffff without a face);
// `suffix` tells whether style and height are still to be appended.
std::u16string listed_font_name(int32_t type, bool* suffix) {
  const RscGlobals& g = rsc();
  *suffix = true;
  if (type & 0x80) {
    for (const LoadFontKey& k : cache().keys)
      if (k.task == current_task() && (k.key & 0xf8) == (type & 0xf8)) {
        *suffix = false;
        return std::u16string(k.entry->name);
      }
  } else {
    for (int32_t i = 0; g.font_pool && i < g.font_pool_count; ++i)
      if (g.font_pool[i].id == (type & 0xff00) && g.font_pool[i].data)
        return std::u16string(static_cast<const char16_t*>(g.font_pool[i].data));
  }
  return {};
}

// The face of a type before its style and height suffix: a family's face, a
// charset row's field, a resource's listed face or a load-font key's name (which
// gets no suffix: `suffix` false).
std::u16string type_face(int32_t type, bool* suffix) {
  *suffix = true;
  const int32_t family = type & kFontFamilyBits;
  if (family <= kFamilyDiacritical || family >= kFontCharsetRow) return widen(family_face(type).c_str());
  return listed_font_name(type, suffix);
}

// What a face name gets after it: "B" when bold without underline (never for
// family 40) and the height in two or more digits.
std::u16string name_suffix(int32_t type, int height) {
  std::u16string suffix;
  if ((type & kFontBold) && !(type & kFontUnderline) && (type & kFontFamilyBits) != 40) suffix += u'B';
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02ld", static_cast<long>(height));
  return suffix + widen(digits);
}

void print_cant_load(const std::string& name) {
  qe_dll_printf(kCantLoad, name.c_str(), std::strerror(errno ? errno : ENOENT));
}

// The loaded type word and the advance table of a freshly read font.
void finish_font(qef_font* f, int height, int32_t type, bool bold_emulated, bool serif) {
  f->height = static_cast<int16_t>(height);
  f->type = (f->type & kQefGreyGlyphs) | type | (bold_emulated ? kFontBoldEmulated : 0) | (serif ? kFontSerif : 0);
  const int bold = bold_emulated ? 1 : 0;
  const bool proportional = f->flags & kQefProportional;
  for (int code = 32; code < 256; ++code) {
    const uint8_t* record = font_search_code(f, static_cast<qe_wchar>(code));
    if (!record) continue;
    glyph_metrics m;
    decode_qef_glyph(f, record, &m);
    // 8-bit arithmetic, as the table holds bytes.
    f->advances[code] = static_cast<uint8_t>((proportional ? m.advance : f->char_width) + f->spacing + bold);
  }
  if (!proportional && font_search_code(f, u'W')) f->max_width = f->char_width;
  if (!font_search_code(f, u' '))
    f->advances[32] = static_cast<uint8_t>(proportional ? f->line_height / 4 : f->spacing + f->max_width + bold);
}

// The name of a face (empty: the type's) at a height and style, as its file is named.
std::u16string file_name(const std::u16string& face, int height, int32_t type) {
  qe_wchar name[33] = {};
  set_name(name, face);
  font_name_from_id(type, height, name);
  return name;
}

// Where a font file lies: a name starting with '/' as it is, others under the
// installation's FONTS.
std::string font_path(const std::u16string& name) {
  std::string file = narrow(name.c_str());
  if (file.find(".qef") == std::string::npos) file += ".qef";
  return file[0] == '/' ? file : get_rscpath() + "/FONTS/" + file;
}

// Whether the installation holds a bitmap file of a named face at this height,
// styled or upright (the style is emulated then).
bool has_bitmap_file(const std::u16string& face, int height, int32_t type) {
  for (int32_t t : {type, type & ~(kFontBold | kFontItalic)})
    if (qe_accessA(font_path(file_name(face, height, t)).c_str(), QE_FILE_READ) == 0) return true;
  return false;
}

// One bitmap font file, without the style and height fall-backs.
font_entry* open_qef(const std::u16string& face, int height, int32_t type, bool bold_emulated, std::string* path_out) {
  const std::u16string name = file_name(face, height, type);
  const std::string path = font_path(name);
  const std::string file = narrow(name.c_str());
  const bool serif = starts_with(file, "Serif") || starts_with(file, "Courier") || starts_with(file, "Times");
  if (path_out) *path_out = path;
  FontCache& c = cache();
  if (std::find(c.failed_font_names.begin(), c.failed_font_names.end(), path) != c.failed_font_names.end())
    return nullptr;
  errno = 0;
  const int id = c.opener(path.c_str(), QE_FILE_READ);
  if (id < 0) {
    print_cant_load(path);
    c.failed_font_names.push_back(path);
    return nullptr;
  }
  qef_font* f = read_qef_font(id, path.c_str());
  qe_close(id);
  if (!f) return nullptr;
  auto* e = static_cast<font_entry*>(mem_alloc(sizeof(font_entry)));
  if (!e) {
    free_qef_font(f);
    return nullptr;
  }
  finish_font(f, height, type, bold_emulated, serif);
  set_name(e->name, face.empty() ? name : face);
  e->type = type & ~kFontItalic;
  e->height = height;
  e->use_count = 1;
  e->bitmap = f;
  return e;
}

void destroy_entry(font_entry* e) {
  FontCache& c = cache();
  c.entries.erase(std::remove(c.entries.begin(), c.entries.end(), e), c.entries.end());
  c.found.clear();
  for (auto& [task, list] : c.task_fonts) list.erase(std::remove(list.begin(), list.end(), e), list.end());
  c.keys.erase(std::remove_if(c.keys.begin(), c.keys.end(), [e](const LoadFontKey& k) { return k.entry == e; }),
               c.keys.end());
  if (c.state.entry == e) c.state.entry = nullptr;
  free_qef_font(e->bitmap);
  free_gdi_font(e->windows);
  (void)mem_free(e);
}

// Makes a cached font current.
void select_entry(int index, int height, int32_t type) {
  FontState& s = cache().state;
  font_entry* e = cache().entries[static_cast<size_t>(index)];
  s.entry = e;
  s.height = height;
  s.type = type;
  s.variable_pitch = false;
  if (const qef_font* f = e->bitmap) {
    s.line_height = f->line_height;
    const bool proportional = f->flags & kQefProportional;
    s.char_width = proportional ? f->char_width : f->char_width + f->spacing + ((f->type & kFontBoldEmulated) ? 1 : 0);
    s.ascent = f->ascent;
    s.descent = f->descent;
  } else if (const gdi_font* w = e->windows) {
    s.line_height = w->metrics.height;
    s.char_width = w->metrics.ave_char_width;
    s.ascent = w->metrics.ascent;
    s.descent = w->metrics.descent;
    s.variable_pitch = (w->metrics.pitch_and_family & platform::kPitchVariable) != 0;
  }
}

// Types of the four attempts (style bits always kept).
int32_t attempt_type(int n, int32_t previous, int32_t style) {
  switch (n) {
    case 0: return previous;
    case 1:
      if (previous < 8) return previous + kFamilyCourier;
      if (previous >= 32 && previous <= 39) return style;
      return kFamilySans | style;
    case 2: return style;
    default: return kFamilyHelvetica | style;
  }
}

// A bitmap font of `face` (empty: of the type) at `*height`; from the second attempt
// on a failure walks down the standard heights, and after 8 the height becomes 0.
font_entry* load_walking(const std::u16string& face, int* height, int32_t type, bool walk, bool* walked) {
  const qe_wchar* name = face.empty() ? nullptr : reinterpret_cast<const qe_wchar*>(face.c_str());
  if (font_entry* e = load_qef_font(name, *height, type, nullptr, false)) return e;
  if (!walk || *height == 0) return nullptr;
  for (int h : kStandardHeights) {
    if (h >= *height) continue;
    if (font_entry* e = load_qef_font(name, h, type, nullptr, false)) {
      *height = h;
      *walked = true;
      return e;
    }
  }
  *height = 0;
  *walked = true;
  return nullptr;
}

// One attempt of LoadFont.
font_entry* try_attempt(int n, int32_t t, const std::u16string& name, int* height, bool* walked) {
  const bool walk = n > 0;
  const int32_t id = t & ~kFontStyleBits;
  if (name.empty() && ((id >= 256 && id < 65535) || (t & kFontCharsetRow))) {
    // The bare face: its file name gets the style and height of each try.
    bool suffix = true;
    const std::u16string face = type_face(t, &suffix);
    if (font_entry* e = create_gdi_font(*height, t, nullptr)) return e;
    return load_walking(face, height, t & ~kFontItalic, walk, walked);
  }
  if (name.empty() && t >= 0 && t <= 7)
    if (font_entry* e = load_qef_font(u"DeReded", *height, t, nullptr, false)) return e;
  if (name.empty() && t >= 64 && t <= 71)
    if (font_entry* e = load_qef_font(u"QeDiacritical", *height, t, nullptr, false)) return e;
  if (*height <= 11 && t >= 56 && t <= 63)
    if (font_entry* e = load_qef_font(u"SansSerif", *height, t, nullptr, false)) return e;
  // Platform faces stand in for any name; a face the installation has as a
  // bitmap file at this height is the server's own and loads from it.
  if (name.empty() || !has_bitmap_file(name, *height, t)) {
    const qe_wchar* face = name.empty() ? nullptr : reinterpret_cast<const qe_wchar*>(name.c_str());
    if (font_entry* e = create_gdi_font(*height, t, face)) return e;
  }
  if (!name.empty()) return load_walking(name, height, t, walk, walked);
  return nullptr;
}

}  // namespace

FontState& font_state() { return cache().state; }
int32_t override_text_colour = 0;
int32_t text_background_colour = -1;
int32_t xor_colour = 255;
int font_cache_count() { return static_cast<int>(cache().entries.size()); }
font_entry* font_cache_at(int index) {
  auto& e = cache().entries;
  return index >= 0 && static_cast<size_t>(index) < e.size() ? e[static_cast<size_t>(index)] : nullptr;
}

const char* charset_face(int row, int field) {
  if (row < 0 || field < 0 || field >= kCharsetFields) return "";
  const auto& rows = cache().charset;
  if (static_cast<size_t>(row) < rows.size()) return rows[static_cast<size_t>(row)][static_cast<size_t>(field)].c_str();
  return row < kCharsetRows ? kBuiltinRows[row][field] : "";
}

void rebuild_charset_table(const DesignRecord* design) {
  FontCache& c = cache();
  c.charset.clear();
  c.found.clear();
  c.design_table = false;
  if (!design || design->header.font_group_count <= 8 || !design->font_table.face[0][0][0]) return;
  const int rows = std::min(design->header.font_group_count, QE_DESIGN_FONT_GROUPS);
  c.charset.assign(static_cast<size_t>(std::max(kCharsetRows, rows)), std::vector<std::string>(kCharsetFields));
  for (int r = 0; r < std::max(kCharsetRows, rows); ++r)
    for (int f = 0; f < kCharsetFields; ++f) {
      const char* face = r < kCharsetRows ? kBuiltinRows[r][f] : "";
      if (r < rows) {
        const char* d = design->font_table.face[r][f];
        face = nullptr;
        c.charset[static_cast<size_t>(r)][static_cast<size_t>(f)].assign(d, strnlen(d, kCharsetNameSize - 1));
      }
      if (face) c.charset[static_cast<size_t>(r)][static_cast<size_t>(f)] = face;
    }
  c.design_table = true;
}

void font_name_from_id(int32_t type, int height, qe_wchar* out) {
  std::u16string name(out);
  bool suffix = true;
  if (!name.empty()) {
    const size_t q = name.find(u".qef");
    if (q != std::u16string::npos) {
      name.resize(name.size() >= 4 ? name.size() - 4 : 0);
      suffix = false;
    }
  } else {
    name = type_face(type, &suffix);
  }
  if (suffix) name += name_suffix(type, height);
  set_name(out, name);
}

int find_font(const font_entry* entry) {
  const auto& e = cache().entries;
  const auto it = std::find(e.begin(), e.end(), entry);
  return it == e.end() ? -1 : static_cast<int>(it - e.begin());
}

namespace {

int search_font(int32_t type, int height) {
  const auto& entries = cache().entries;
  if (type == design_state().settings.menu_font_type)
    for (size_t i = 0; i < entries.size(); ++i)
      if ((entries[i]->flags & 2) && entries[i]->height == height) return static_cast<int>(i);
  qe_wchar want[33] = {};
  font_name_from_id(type, height, want);
  const std::u16string_view wanted(want);
  for (size_t i = 0; i < entries.size(); ++i) {
    const font_entry* e = entries[i];
    if (e->height == height && (e->type & kFontStyleBits) == (type & kFontStyleBits) &&
        std::u16string_view(e->name, std::char_traits<char16_t>::length(e->name)) == wanted)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int find_font(int32_t type, int height) {
  FontCache& c = cache();
  if (c.lookup_scopes == 0) return search_font(type, height);
  const int32_t task = current_task();
  const void* pool = rsc().font_pool;
  const bool windows_faces = test_state_flag(36) != 0;
  if (task != c.found_task || pool != c.found_pool || windows_faces != c.found_windows_faces) {
    c.found.clear();
    c.found_task = task, c.found_pool = pool, c.found_windows_faces = windows_faces;
  }
  for (const FoundFont& f : c.found)
    if (f.type == type && f.height == height) return f.index;
  const int index = search_font(type, height);
  if (index >= 0) c.found.push_back({type, height, index});
  return index;
}

FontLookupScope::FontLookupScope() { ++cache().lookup_scopes; }

FontLookupScope::~FontLookupScope() {
  FontCache& c = cache();
  if (--c.lookup_scopes == 0) c.found.clear();
}

font_entry* load_qef_font(const qe_wchar* name, int height, int32_t type, std::string* path, bool nested) {
  const std::u16string face = name ? std::u16string(name) : std::u16string();
  // Style fall-backs: italic goes first, then bold is emulated.
  int32_t t = type;
  bool bold_emulated = false;
  for (;;) {
    if (font_entry* e = open_qef(face, height, t, bold_emulated, path)) {
      task_add_font(e);
      return e;
    }
    if (t & kFontItalic) {
      t &= ~kFontItalic;
    } else if ((t & kFontBold) && !bold_emulated) {
      t &= ~kFontBold;
      bold_emulated = true;
    } else {
      break;
    }
  }
  if (nested || !(type & kFontCharsetRow)) return nullptr;
  for (int d : {-1, 1, -2, 2, -3, 3, -4, 4, -5})
    if (height + d > 0)
      if (font_entry* e = load_qef_font(name, height + d, type, path, true)) return e;
  return nullptr;
}

int LoadFont(int height, const qe_wchar* name, int32_t type) {
  FontCache& c = cache();
  const std::u16string request = name ? std::u16string(name) : std::u16string();
  if (request.empty()) {
    const int hit = find_font(type, height);
    if (hit >= 0) {
      select_entry(hit, height, type);
      return hit;
    }
  }
  qe_write_protoA("\x0cLoadFont(height=%d,type=0x%x)", height, static_cast<unsigned>(type));
  const int32_t style = type & kFontStyleBits;
  int32_t t = type;
  int h = height;
  bool walked = false;
  font_entry* got = nullptr;
  int n = 0;
  for (; n < 4 && !got; ++n) {
    t = attempt_type(n, t, style) | style;
    got = try_attempt(n, t, request, &h, &walked);
  }
  qe_wchar shown[33] = {};
  if (!request.empty()) set_name(shown, request);
  else font_name_from_id(type, height, shown);
  if (!got) {
    print_cant_load(narrow(shown));
    qe_write_protoA("\x9dreturn = %d", -1);
    return -1;
  }
  if (n > 1) print_cant_load(narrow(shown));
  // Cached under the request, italic bit included, so that the same request
  // finds it at once.
  got->type = type;
  got->height = height;
  set_name(got->name, std::u16string(shown));
  c.entries.push_back(got);
  c.found.clear();
  const int index = static_cast<int>(c.entries.size()) - 1;
  select_entry(index, walked ? h : height, type);
  qe_write_protoA("\x9dreturn = %d", index);
  return index;
}

int LoadFont(int height, font_entry* entry) {
  const int index = find_font(entry);
  if (index >= 0) select_entry(index, height, entry->type);
  return index;
}

void restore_font_state(const FontState& saved) {
  FontState& s = cache().state;
  s.entry = saved.entry;
  s.height = saved.height;
  s.type = saved.type;
  s.line_height = saved.line_height;
  s.char_width = saved.char_width;
  s.ascent = saved.ascent;
  s.descent = saved.descent;
  s.variable_pitch = saved.variable_pitch;
}

void select_font_entry(font_entry* entry, int height, int32_t type) {
  const auto& e = cache().entries;
  const auto it = std::find(e.begin(), e.end(), entry);
  if (it != e.end()) select_entry(static_cast<int>(it - e.begin()), height, type);
}

void set_font(int height, int32_t type) {
  FontState& s = cache().state;
  if (type >= static_cast<int32_t>(0xffffff00u) && type != -1) type &= 0xff;
  if (height == -1) height = s.height;
  if (type == -1) type = s.type;
  LoadFont(std::max(8, height), nullptr, type);
}

void set_text_style(int32_t height, int32_t type, int32_t foreground, int32_t background) {
  DrawingState& d = drawing_state();
  FontState& s = cache().state;
  if (foreground != -1) {
    (void)set_text_color(foreground, -1);
    s.text_colour = foreground;
    d.text_colour = foreground;
  }
  // Glyph edges blend against the background of the text now drawn; a stale one
  // would fringe transparent text.
  text_background_colour = background;
  d.text_background = background;
  if (type >= static_cast<int32_t>(0xffffff00u) && type != -1) type &= 0xff;
  d.font_height = height == -1 ? s.height : height;
  d.font_type = type == -1 ? s.type : type;
  set_font(height, type);
}

void get_font_state(int32_t* height, int32_t* type, int32_t* foreground, int32_t* background) {
  const FontState& s = cache().state;
  if (height) *height = s.height;
  if (type) *type = s.type;
  if (foreground) *foreground = s.text_colour;
  if (background) *background = text_background_colour;
}

void task_add_font(font_entry* entry) {
  const int32_t task = current_task();
  if (!entry || task <= 0) return;
  auto& list = cache().task_fonts[task];
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

void release_font(font_entry* entry) {
  if (!entry) return;
  if (--entry->use_count <= 0) destroy_entry(entry);
}

void free_task_fonts(int32_t task) {
  FontCache& c = cache();
  auto it = c.task_fonts.find(task);
  if (it == c.task_fonts.end()) return;
  std::vector<font_entry*> list = std::move(it->second);
  c.task_fonts.erase(it);
  for (font_entry* e : list) {
    bool shared = false;
    for (const auto& [other, fonts] : c.task_fonts)
      shared = shared || std::find(fonts.begin(), fonts.end(), e) != fonts.end();
    if (!shared && std::find(c.entries.begin(), c.entries.end(), e) != c.entries.end()) release_font(e);
  }
}

void free_rsc_fonts() {
  const RscGlobals& g = rsc();
  FontCache& c = cache();
  for (int32_t i = 0; g.font_pool && i < g.font_pool_count; ++i) {
    if (!g.font_pool[i].data) continue;
    const std::u16string listed(static_cast<const char16_t*>(g.font_pool[i].data));
    for (size_t k = c.entries.size(); k-- > 0;) {
      font_entry* e = c.entries[k];
      // Entries of a listed face carry the suffix of their own style and height.
      qe_wchar named[33] = {};
      set_name(named, listed + name_suffix(e->type, e->height));
      if (std::u16string(e->name) == named) destroy_entry(e);
    }
  }
}

void reset_fonts() {
  FontCache& c = cache();
  std::vector<int32_t> tasks;
  for (const auto& [task, list] : c.task_fonts) tasks.push_back(task);
  for (int32_t task : tasks) free_task_fonts(task);
  const design_header& d = design_state().settings;
  if (d.font_height != -1 || d.font_type != -1) set_font(d.font_height, d.font_type);
  for (size_t k = c.entries.size(); k-- > 0;) {
    font_entry* e = c.entries[k];
    const bool keyed = std::any_of(c.keys.begin(), c.keys.end(), [e](const LoadFontKey& key) { return key.entry == e; });
    if (e != c.state.entry && !(e->flags & 1) && !keyed) destroy_entry(e);
  }
}

int32_t load_font(const qe_wchar* name, int height, int32_t type) {
  FontCache& c = cache();
  const int32_t task = current_task();
  int32_t key = -1;
  for (int32_t k = 136; k <= 240 && key < 0; k += 8)
    if (std::none_of(c.keys.begin(), c.keys.end(),
                     [&](const LoadFontKey& e) { return e.task == task && (e.key & 0xf8) == k; }))
      key = k;
  if (key < 0) return -1;
  const std::u16string wanted = name ? std::u16string(name) : std::u16string();
  font_entry* entry = nullptr;
  for (font_entry* e : c.entries)
    if (e->height == height && (e->type & kFontStyleBits) == (type & kFontStyleBits) && wanted == e->name) {
      entry = e;
      ++e->use_count;
      break;
    }
  if (!entry) {
    const int index = LoadFont(height, name, type);
    if (index < 0) return -1;
    entry = c.entries[static_cast<size_t>(index)];
  }
  key |= type & (kFontBold | kFontItalic);
  c.keys.push_back({entry, task, key});
  c.found.clear();
  return key;
}

int32_t free_font_key(int32_t task, int32_t key) {
  FontCache& c = cache();
  for (size_t i = 0; i < c.keys.size(); ++i) {
    if (c.keys[i].task != task || (c.keys[i].key & 0xf8) != (key & 0xf8)) continue;
    font_entry* e = c.keys[i].entry;
    c.keys.erase(c.keys.begin() + static_cast<std::ptrdiff_t>(i));
    c.found.clear();
    release_font(e);
    return 0;
  }
  return -1;
}

void free_task_font_keys(int32_t task) {
  FontCache& c = cache();
  std::vector<int32_t> keys;
  for (const LoadFontKey& k : c.keys)
    if (k.task == task) keys.push_back(k.key);
  for (int32_t key : keys) (void)free_font_key(task, key);
}

int add_cached_font(font_entry* entry) {
  if (!entry) return -1;
  auto& e = cache().entries;
  if (std::find(e.begin(), e.end(), entry) == e.end()) e.push_back(entry);
  cache().found.clear();
  return find_font(entry);
}

void free_cached_fonts() {
  FontCache& c = cache();
  while (!c.entries.empty()) destroy_entry(c.entries.back());
  c.task_fonts.clear();
  c.keys.clear();
  c.found.clear();
  c.state.entry = nullptr;
}

void set_font_opener(FontOpener opener) { cache().opener = opener ? opener : qe_openA; }

void clear_font_cache_for_tests() {
  FontCache& c = cache();
  free_font_cache();
  c.failed_font_names.clear();
  c.task_fonts.clear();
  c.keys.clear();
  c.found.clear();
  c.state = FontState();
}

}  // namespace qe
