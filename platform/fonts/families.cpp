// The list of font families: fontconfig's installed and application faces,
// plus private faces fontconfig does not index (Windows FNT). One entry per
// family, described by its most regular face. Coverage bits come from the
// face's OS/2 table; faces without one get code-page bits from their
// character set or their fontconfig languages.
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H
#include FT_WINFONTS_H

#include <algorithm>
#include <map>

#include "platform/fonts/internal.h"

namespace qe::platform {
namespace {

using namespace fonts;

// fontconfig language -> FONTSIGNATURE code-page bit.
constexpr std::pair<const char*, int> kLangCodePages[] = {
    {"en", 0}, {"pl", 1},     {"ru", 2},  {"el", 3},  {"tr", 4},     {"he", 5},    {"ar", 6},
    {"lt", 7}, {"vi", 8},     {"th", 16}, {"ja", 17}, {"zh-cn", 18}, {"ko", 19}, {"zh-tw", 20},
};

struct Candidate {
  FontFamily family;
  std::string file;
  int index = 0;
  int distance = 0;  // from regular upright: smaller describes the family better
};

int regular_distance(int weight, bool italic) { return std::abs(weight - 400) + (italic ? 1000 : 0); }

// Coverage bits and character set from the face's OS/2 table, when it has one.
bool read_signature(const std::string& file, int index, FontFamily* fam) {
  auto face = open_face(file, index);
  if (!face) return false;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_OS2));
  if (!os2 || os2->version == 0xffff) return false;
  fam->unicode_ranges = {uint32_t(os2->ulUnicodeRange1), uint32_t(os2->ulUnicodeRange2),
                         uint32_t(os2->ulUnicodeRange3), uint32_t(os2->ulUnicodeRange4)};
  if (os2->version >= 1)
    fam->code_pages = {uint32_t(os2->ulCodePageRange1), uint32_t(os2->ulCodePageRange2)};
  if (face->symbol) fam->code_pages[0] |= 1u << 31;
  return true;
}

uint32_t code_pages_of_langs(FcPattern* p) {
  FcLangSet* ls = nullptr;
  if (FcPatternGetLangSet(p, FC_LANG, 0, &ls) != FcResultMatch) return 0;
  uint32_t bits = 0;
  for (auto [lang, bit] : kLangCodePages)
    if (FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual) bits |= 1u << bit;
  return bits;
}

void collect_fontconfig(FcConfig* c, std::map<std::string, Candidate>* out) {
  FcPattern* all = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_SCALABLE,
                                     FC_FILE, FC_INDEX, FC_LANG, FC_SYMBOL, FC_PIXEL_SIZE, nullptr);
  FcFontSet* set = all && os ? FcFontList(c, all, os) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    FcPatternGetString(p, FC_STYLE, 0, &style);
    Candidate cand;
    FontFamily& f = cand.family;
    f.name = reinterpret_cast<char*>(family);
    f.style = style ? reinterpret_cast<char*>(style) : "";
    int w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
    double wd = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &w) != FcResultMatch &&
        FcPatternGetDouble(p, FC_WEIGHT, 0, &wd) == FcResultMatch)
      w = int(wd);
    f.weight = FcWeightToOpenType(w);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    f.italic = slant != FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    const bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL;
    f.pitch_and_family = uint8_t(fixed ? 1 : 2);
    FcBool scalable = FcTrue, symbol = FcFalse;
    FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(p, FC_SYMBOL, 0, &symbol);
    f.scalable = scalable;
    double px = 0;
    if (!f.scalable && FcPatternGetDouble(p, FC_PIXEL_SIZE, 0, &px) == FcResultMatch) f.pixel_height = int32_t(px);
    f.code_pages[0] = code_pages_of_langs(p) | (symbol ? 1u << 31 : 0);
    cand.file = reinterpret_cast<char*>(file);
    FcPatternGetInteger(p, FC_INDEX, 0, &cand.index);
    cand.distance = regular_distance(f.weight, f.italic);
    auto it = out->find(f.name);
    if (it == out->end() || cand.distance < it->second.distance) (*out)[f.name] = std::move(cand);
  }
  if (set) FcFontSetDestroy(set);
  if (os) FcObjectSetDestroy(os);
  if (all) FcPatternDestroy(all);
}

void collect_private(std::map<std::string, Candidate>* out) {
  for (const auto& pf : private_faces()) {
    Candidate cand;
    FontFamily& f = cand.family;
    f.name = pf.family;
    f.style = pf.style;
    f.weight = pf.weight;
    f.italic = pf.italic;
    f.scalable = pf.scalable;
    f.pixel_height = pf.pixel_height;
    f.pitch_and_family = 2;
    f.code_pages[0] = pf.symbol ? 1u << 31 : code_page_bit_of_charset(pf.charset);
    cand.file = pf.path;
    cand.index = pf.index;
    cand.distance = regular_distance(f.weight, f.italic);
    auto it = out->find(f.name);
    // fontconfig's entry of the same file stands; FNT faces are ours alone.
    if (it == out->end()) (*out)[f.name] = std::move(cand);
  }
}

// Pitch and family as LOGFONT has them, from the face itself.
void read_pitch_and_family(const std::string& file, int index, FontFamily* f) {
  auto face = open_face(file, index);
  if (!face) return;
  const bool fixed = (f->pitch_and_family & 3) == 1 || FT_IS_FIXED_WIDTH(face->ft);
  const uint8_t family = family_bits(face->ft, fixed);
  f->pitch_and_family = uint8_t((fixed ? 1 : 2) | family);
  if (face->winfnt) {
    // FNT: pitch bit 0 set means variable pitch; LOGFONT wants 1 fixed, 2 variable.
    FT_WinFNT_HeaderRec h;
    if (FT_Get_WinFNT_Header(face->ft, &h) == 0)
      f->pitch_and_family = uint8_t(((h.pitch_and_family & 1) ? 2 : 1) | (h.pitch_and_family & 0xf0));
  }
}

}  // namespace

std::vector<FontFamily> font_families() {
  std::lock_guard<std::mutex> l(lock());
  static uint64_t cached_generation = 0;
  static std::vector<FontFamily>* cached = new std::vector<FontFamily>;
  FcConfig* c = config();
  if (cached_generation == generation() && !cached->empty()) return *cached;

  std::map<std::string, Candidate> by_name;
  if (c) collect_fontconfig(c, &by_name);
  collect_private(&by_name);
  std::vector<FontFamily> list;
  list.reserve(by_name.size());
  for (auto& [name, cand] : by_name) {
    FontFamily& f = cand.family;
    f.private_file = is_private_file(cand.file);
    read_signature(cand.file, cand.index, &f);
    read_pitch_and_family(cand.file, cand.index, &f);
    f.charset = charset_of_code_pages(f.code_pages[0]);
    for (const auto& pf : private_faces())
      if (pf.path == cand.file && pf.index == cand.index && !pf.scalable && !pf.symbol) f.charset = pf.charset;
    list.push_back(std::move(f));
  }
  *cached = list;
  cached_generation = generation();
  return list;
}

}  // namespace qe::platform
