// The process's font system: one FreeType library, one private fontconfig
// configuration (substitution rules from the installation's CONFIG/fonts.conf
// over the system's font directories), the opened faces and the font files
// added for this process only.
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/fonts/internal.h"

namespace qe::platform::fonts {
namespace {

// More faces than this in one file is not a font we want.
constexpr FT_Long kMaxFacesPerFile = 256;

struct PrivateFile {
  std::string path;
  int count = 0;
  std::vector<PrivateFace> faces;
};

struct State {
  FT_Library ft = nullptr;
  FcConfig* config = nullptr;
  bool config_tried = false;
  uint64_t generation = 1;
  std::map<std::pair<std::string, int>, std::weak_ptr<Face>> faces;
  std::vector<PrivateFile> files;
};

State& state() {
  static State* s = new State;  // never destroyed: Fonts may outlive static destruction
  return *s;
}

std::string xml_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The font directories of the system's own fontconfig setup.
std::vector<std::string> system_font_dirs() {
  std::vector<std::string> dirs;
  FcConfig* sys = FcInitLoadConfig();
  if (!sys) return {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (FcStrList* list = FcConfigGetFontDirs(sys)) {
    while (FcChar8* d = FcStrListNext(list)) dirs.emplace_back(reinterpret_cast<char*>(d));
    FcStrListDone(list);
  }
  FcConfigDestroy(sys);
  return dirs;
}

FcConfig* load_config(const std::string& file, const std::vector<std::string>& font_dirs) {
  FcConfig* c = FcConfigCreate();
  if (!c) return nullptr;
  if (!FcConfigParseAndLoad(c, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue)) {
    FcConfigDestroy(c);
    return nullptr;
  }
  const std::vector<std::string> dirs = font_dirs.empty() ? system_font_dirs() : font_dirs;
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (const auto& d : dirs) xml += "<dir>" + xml_escaped(d) + "</dir>\n";
  xml += "</fontconfig>\n";
  if (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) ||
      !FcConfigBuildFonts(c)) {
    FcConfigDestroy(c);
    return nullptr;
  }
  return c;
}

// CONFIG/fonts.conf of the installation: $SARVINT9, else the directory above
// the program's own (bin/ or BIN32/).
std::string default_config_file() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("SARVINT9"); env && *env) return std::string(env) + "/CONFIG/fonts.conf";
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return (exe.parent_path().parent_path() / "CONFIG" / "fonts.conf").string();
}

void add_private_files_to(FcConfig* c) {
  for (const auto& f : state().files)
    FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(f.path.c_str()));
}

void install_config(FcConfig* c) {
  State& s = state();
  if (s.config) FcConfigDestroy(s.config);
  s.config = c;
  s.config_tried = true;
  add_private_files_to(c);
  ++s.generation;
}

uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// FreeType reads SFNT tables lazily and forgives some that run past the end of
// the file; a file added on purpose must have every table inside it.
bool sfnt_tables_inside(std::ifstream& in, uint64_t file_size, uint64_t offset) {
  unsigned char head[12];
  in.seekg(std::streamoff(offset));
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const uint16_t n = be16(head + 4);
  if (n == 0) return false;
  std::vector<unsigned char> dir(size_t(n) * 16);
  if (!in.read(reinterpret_cast<char*>(dir.data()), std::streamsize(dir.size()))) return false;
  for (uint16_t i = 0; i < n; ++i) {
    const unsigned char* r = dir.data() + size_t(i) * 16;
    const uint64_t off = be32(r + 8), len = be32(r + 12);
    if (off > file_size || len > file_size - off) return false;
  }
  return true;
}

bool sfnt_file_sound(const std::string& path, FT_Long face_index) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const uint64_t size = uint64_t(in.tellg());
  unsigned char head[16];
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  uint64_t offset = 0;
  if (std::memcmp(head, "ttcf", 4) == 0) {
    const uint32_t count = be32(head + 8);
    if (uint64_t(face_index) >= count) return false;
    unsigned char o[4];
    in.seekg(std::streamoff(12 + 4 * uint64_t(face_index)));
    if (!in.read(reinterpret_cast<char*>(o), 4)) return false;
    offset = be32(o);
  }
  return sfnt_tables_inside(in, size, offset);
}

PrivateFace describe(FT_Face f, const std::string& path, int index) {
  PrivateFace p;
  p.path = path;
  p.index = index;
  p.family = f->family_name ? f->family_name : "";
  p.style = f->style_name ? f->style_name : "";
  p.scalable = FT_IS_SCALABLE(f);
  p.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  p.weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xffff)
    p.weight = os2->usWeightClass;
  for (int i = 0; i < f->num_charmaps; ++i)
    if (f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) p.symbol = true;
  FT_WinFNT_HeaderRec h;
  if (FT_Get_WinFNT_Header(f, &h) == 0) {
    p.weight = h.weight;
    p.italic = h.italic != 0;
    p.pixel_height = h.pixel_height;
    p.internal_leading = h.internal_leading;
    p.charset = h.charset;
  } else if (!p.scalable && f->num_fixed_sizes > 0) {
    p.pixel_height = f->available_sizes[0].height;
  }
  return p;
}

// Opens every face of the file; empty when any of them is unusable.
std::vector<PrivateFace> read_faces(const std::string& path) {
  FT_Face probe = nullptr;
  if (FT_New_Face(library(), path.c_str(), -1, &probe) != 0) return {};
  const FT_Long n = probe->num_faces;
  FT_Done_Face(probe);
  if (n < 1 || n > kMaxFacesPerFile) return {};
  std::vector<PrivateFace> faces;
  for (FT_Long i = 0; i < n; ++i) {
    FT_Face f = nullptr;
    if (FT_New_Face(library(), path.c_str(), i, &f) != 0) return {};
    const bool usable = f->num_glyphs > 0 && f->family_name && *f->family_name &&
                        (FT_IS_SCALABLE(f) || f->num_fixed_sizes > 0) &&
                        (!FT_IS_SFNT(f) || sfnt_file_sound(path, i));
    if (usable) faces.push_back(describe(f, path, int(i)));
    FT_Done_Face(f);
    if (!usable) return {};
  }
  return faces;
}

// Windows paths may arrive with backslashes.
std::string normalised(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::mutex& lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

FT_Library library() {
  State& s = state();
  if (!s.ft && FT_Init_FreeType(&s.ft) != 0) s.ft = nullptr;
  return s.ft;
}

FcConfig* config() {
  State& s = state();
  if (!s.config && !s.config_tried) {
    s.config_tried = true;
    FcConfig* c = nullptr;
    const std::string file = default_config_file();
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec)) c = load_config(file, {});
    if (!c) c = FcInitLoadConfigAndFonts();  // no installation: the system's own rules
    if (c) install_config(c);
  }
  return s.config;
}

uint64_t generation() { return state().generation; }

Face::~Face() {
  if (ft) FT_Done_Face(ft);
}

std::shared_ptr<Face> open_face(const std::string& path, int index) {
  State& s = state();
  const auto key = std::make_pair(path, index);
  if (auto it = s.faces.find(key); it != s.faces.end()) {
    if (auto face = it->second.lock()) return face;
    s.faces.erase(it);
  }
  if (!library()) return nullptr;
  auto face = std::make_shared<Face>();
  if (FT_New_Face(library(), path.c_str(), index, &face->ft) != 0) {
    face->ft = nullptr;
    return nullptr;
  }
  face->path = path;
  face->index = index;
  FT_WinFNT_HeaderRec h;
  face->winfnt = FT_Get_WinFNT_Header(face->ft, &h) == 0;
  if (FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE) != 0) {
    if (FT_Select_Charmap(face->ft, FT_ENCODING_MS_SYMBOL) == 0)
      face->symbol = true;
    else if (face->ft->num_charmaps > 0)
      FT_Set_Charmap(face->ft, face->ft->charmaps[0]);
  }
  s.faces[key] = face;
  return face;
}

std::vector<PrivateFace> private_faces() {
  std::vector<PrivateFace> all;
  for (const auto& f : state().files) all.insert(all.end(), f.faces.begin(), f.faces.end());
  return all;
}

bool is_private_file(const std::string& path) {
  for (const auto& f : state().files)
    if (f.path == path) return true;
  return false;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

namespace {

// fsCsb bit -> Windows character set, in the order Windows prefers them.
constexpr std::pair<int, uint8_t> kCodePageCharsets[] = {
    {0, 0},     {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177}, {6, 178}, {7, 186},
    {8, 163},   {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2},
};

}  // namespace

uint8_t charset_of_code_pages(uint32_t code_pages) {
  for (auto [bit, charset] : kCodePageCharsets)
    if (code_pages & (1u << bit)) return charset;
  return 0;
}

uint32_t code_page_bit_of_charset(uint8_t charset) {
  if (charset == kDefaultCharset) charset = kAnsiCharset;
  for (auto [bit, cs] : kCodePageCharsets)
    if (cs == charset) return 1u << bit;
  return 0;
}

}  // namespace qe::platform::fonts

namespace qe::platform {

using namespace fonts;

int font_add_file(const std::string& path_in) {
  const std::string path = normalised(path_in);
  std::lock_guard<std::mutex> g(lock());
  State& s = state();
  for (auto& f : s.files)
    if (f.path == path) {
      ++f.count;
      return int(f.faces.size());
    }
  if (!library()) return 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  std::vector<PrivateFace> faces = read_faces(path);
  if (faces.empty()) return 0;
  // fontconfig indexes what it understands; faces it skips (FNT without a
  // Unicode map) are still found by name through our own list.
  if (FcConfig* c = config()) FcConfigAppFontAddFile(c, reinterpret_cast<const FcChar8*>(path.c_str()));
  s.files.push_back(PrivateFile{path, 1, std::move(faces)});
  ++s.generation;
  return int(s.files.back().faces.size());
}

bool font_remove_file(const std::string& path_in) {
  const std::string path = normalised(path_in);
  std::lock_guard<std::mutex> g(lock());
  State& s = state();
  auto it = std::find_if(s.files.begin(), s.files.end(), [&](const PrivateFile& f) { return f.path == path; });
  if (it == s.files.end()) return false;
  if (--it->count > 0) return true;
  s.files.erase(it);
  // fontconfig can only forget all application fonts at once.
  if (FcConfig* c = config()) {
    FcConfigAppFontClear(c);
    add_private_files_to(c);
  }
  ++s.generation;
  return true;
}

bool font_set_config(const std::string& config_file, const std::vector<std::string>& font_dirs) {
  std::lock_guard<std::mutex> g(lock());
  FcConfig* c = load_config(config_file, font_dirs);
  if (!c) return false;
  install_config(c);
  return true;
}

}  // namespace qe::platform
