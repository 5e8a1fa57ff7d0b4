// From a logical font request to a face: the process's own files by exact
// family name first (the bitmap faces are only found that way), then
// fontconfig with the configured substitutes. Windows character sets become
// fontconfig languages; a CJK set the chosen face cannot show is met by a face
// of that language, and "Symbol" by a symbol-encoded face when there is one.
#include <cmath>
#include <cstdlib>

#include "platform/fonts/internal.h"

namespace qe::platform::fonts {
namespace {

const char* lang_of_charset(uint8_t charset) {
  switch (charset) {
    case kShiftJisCharset: return "ja";
    case kHangulCharset: return "ko";
    case kGb2312Charset: return "zh-cn";
    case kChineseBig5Charset: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 204: return "ru";
    case 222: return "th";
    case 238: return "pl";
    default: return nullptr;
  }
}

// A character every face of a CJK set has; 0 for the other sets.
char32_t sample_of_charset(uint8_t charset) {
  switch (charset) {
    case kShiftJisCharset: return 0x3042;  // hiragana a
    case kHangulCharset: return 0xAC00;    // hangul ga
    case kGb2312Charset:
    case kChineseBig5Charset: return 0x4E2D;
    default: return 0;
  }
}

int requested_weight(const FontRequest& r) { return r.weight > 0 ? std::min(r.weight, 1000) : 400; }

int pattern_weight(FcPattern* p) {
  int w = 0;
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &w) == FcResultMatch) return FcWeightToOpenType(w);
  double d = 0;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &d) == FcResultMatch) return int(FcWeightToOpenTypeDouble(d));
  return 400;
}

bool pattern_italic(FcPattern* p) {
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  return slant != FC_SLANT_ROMAN;
}

bool pattern_has(FcPattern* p, char32_t c) {
  FcCharSet* cs = nullptr;
  return FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, c);
}

bool take(FcPattern* font, const FontRequest& r, Match* out) {
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FcPatternGetString(font, FC_FAMILY, 0, &family);
  out->path = reinterpret_cast<char*>(file);
  out->index = index;
  out->family = family ? reinterpret_cast<char*>(family) : "";
  out->synthetic_bold = requested_weight(r) >= 600 && pattern_weight(font) < 600;
  out->synthetic_italic = r.italic && !pattern_italic(font);
  return true;
}

// The process's own faces of the requested family. Bitmap faces come in
// sizes: the largest not above the requested height, else the smallest.
bool match_private(const FontRequest& r, Match* out) {
  const PrivateFace* best = nullptr;
  int64_t best_score = INT64_MAX;
  const auto faces = private_faces();
  for (const auto& f : faces) {
    if (!same_name(f.family, r.face)) continue;
    int64_t size_score = 0;
    if (!f.scalable && r.height != 0) {
      const int32_t have = r.height < 0 ? f.pixel_height - f.internal_leading : f.pixel_height;
      const int32_t want = std::abs(r.height);
      size_score = have <= want ? want - have : 100000 + (have - want);
    }
    const int64_t style_score = std::abs(f.weight - requested_weight(r)) + (f.italic != r.italic ? 2000 : 0);
    const int64_t score = size_score * 10000 + style_score;
    if (score < best_score) best_score = score, best = &f;
  }
  if (!best) return false;
  out->path = best->path;
  out->index = best->index;
  out->family = best->family;
  out->synthetic_bold = requested_weight(r) >= 600 && best->weight < 600;
  out->synthetic_italic = r.italic && !best->italic;
  return true;
}

FcPattern* request_pattern(const FontRequest& r, bool with_family) {
  FcPattern* p = FcPatternCreate();
  if (!p) return nullptr;
  if (with_family) {
    if (!r.face.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(r.face.c_str()));
    if (r.pitch == Pitch::Fixed) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  }
  if (r.pitch == Pitch::Fixed) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  FcPatternAddDouble(p, FC_WEIGHT, FcWeightFromOpenTypeDouble(requested_weight(r)));
  FcPatternAddInteger(p, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (const char* lang = lang_of_charset(r.charset)) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  return p;
}

struct PatternOwner {
  FcPattern* p;
  ~PatternOwner() {
    if (p) FcPatternDestroy(p);
  }
};

// The configured best match for the pattern.
FcPattern* best_match(FcConfig* c, FcPattern* p) {
  if (!FcConfigSubstitute(c, p, FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(p);
  FcResult res;
  return FcFontMatch(c, p, &res);
}

// The best face, by the configured order, that has `sample`.
FcPattern* best_with_char(FcConfig* c, FcPattern* p, char32_t sample) {
  if (!FcConfigSubstitute(c, p, FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(p);
  FcResult res;
  FcFontSet* set = FcFontSort(c, p, FcFalse, nullptr, &res);
  if (!set) return nullptr;
  FcPattern* found = nullptr;
  for (int i = 0; i < set->nfont && !found; ++i)
    if (pattern_has(set->fonts[i], sample)) found = FcFontRenderPrepare(c, p, set->fonts[i]);
  FcFontSetDestroy(set);
  return found;
}

// A face with a Windows symbol map: a private one first, then an installed one.
bool match_symbol(FcConfig* c, const FontRequest& r, Match* out) {
  for (const auto& f : private_faces())
    if (f.symbol) {
      out->path = f.path;
      out->index = f.index;
      out->family = f.family;
      out->synthetic_bold = requested_weight(r) >= 600 && f.weight < 600;
      out->synthetic_italic = r.italic && !f.italic;
      return true;
    }
  PatternOwner p{FcPatternBuild(nullptr, FC_SYMBOL, FcTypeBool, FcTrue, nullptr)};
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
  if (!p.p || !os) {
    if (os) FcObjectSetDestroy(os);
    return false;
  }
  FcFontSet* set = FcFontList(c, p.p, os);
  FcObjectSetDestroy(os);
  bool ok = false;
  if (set) {
    // Prefer the style asked for.
    int best = -1, best_score = INT32_MAX;
    for (int i = 0; i < set->nfont; ++i) {
      const int score = std::abs(pattern_weight(set->fonts[i]) - requested_weight(r)) +
                        (pattern_italic(set->fonts[i]) != r.italic ? 2000 : 0);
      if (score < best_score) best_score = score, best = i;
    }
    if (best >= 0) ok = take(set->fonts[best], r, out);
    FcFontSetDestroy(set);
  }
  return ok;
}

bool wants_symbol(const FontRequest& r) {
  return r.charset == kSymbolCharset || same_name(r.face, "Symbol");
}

}  // namespace

bool resolve(const FontRequest& r, Match* out) {
  if (!r.face.empty() && match_private(r, out)) return true;
  FcConfig* c = config();
  if (!c) return false;

  PatternOwner req{request_pattern(r, true)};
  if (!req.p) return false;
  PatternOwner found{best_match(c, req.p)};
  if (!found.p) return false;

  FcChar8* family = nullptr;
  FcPatternGetString(found.p, FC_FAMILY, 0, &family);
  const bool exact = family && same_name(reinterpret_cast<char*>(family), r.face);
  if (!exact && wants_symbol(r)) {
    FcBool symbol = FcFalse;
    FcPatternGetBool(found.p, FC_SYMBOL, 0, &symbol);
    if (!symbol && match_symbol(c, r, out)) return true;
  }
  if (const char32_t sample = sample_of_charset(r.charset); sample && !pattern_has(found.p, sample)) {
    PatternOwner by_lang{request_pattern(r, false)};
    if (by_lang.p) {
      PatternOwner cjk{best_with_char(c, by_lang.p, sample)};
      if (cjk.p) return take(cjk.p, r, out);
    }
  }
  return take(found.p, r, out);
}

}  // namespace qe::platform::fonts
