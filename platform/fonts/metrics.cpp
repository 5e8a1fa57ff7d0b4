// Sizing a face for a request, and Windows text metrics.
//
// Scalable faces (units u, em = unitsPerEm, scale(v) = round(v * ppem / em)):
//   ppem      = -height for a character height; for a cell height the largest
//               whose ascent + descent is not above it; 0 means cell 16.
//   ascent    = scale(usWinAscent), descent = scale(usWinDescent)
//               (hhea ascender/-descender when both are 0 or OS/2 is missing)
//   height    = ascent + descent; internal leading = max(0, height - ppem)
//   external  = max(0, scale(lineGap - ((winAscent + winDescent) - (hheaAscender - hheaDescender))))
//   widths    = xAvgCharWidth and advanceWidthMax scaled by the x ppem; a
//               requested width sets the x ppem so that xAvgCharWidth becomes it
//   characters: usFirst/LastCharIndex (symbol faces: moved down from U+F0xx),
//               usDefaultChar and usBreakChar (0x1F and 0x20 before OS/2 v2)
// Windows FNT faces take every figure from the FNT header (the default and
// break characters there are offsets from the first character).
// Synthetic bold grows every advance, the average and the maximum width by
// round(ppem / 24) (1 for bitmap faces, which report it as overhang, as GDI does).
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_WINFONTS_H

#include <cmath>
#include <cstdlib>

#include "platform/fonts/internal.h"

namespace qe::platform::fonts {
namespace {

int32_t scaled(int64_t v, int64_t ppem, int64_t em) {
  return int32_t(std::llround(double(v) * double(ppem) / double(em)));
}


bool size_scalable(const Face& face, const FontRequest& r, const Match& m, Sizing* out) {
  FT_Face f = face.ft;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version == 0xffff) os2 = nullptr;
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
  const int64_t em = f->units_per_EM > 0 ? f->units_per_EM : 1000;

  const int64_t hhea_asc = hhea ? hhea->Ascender : f->ascender;
  const int64_t hhea_desc = hhea ? -int64_t{hhea->Descender} : -int64_t{f->descender};
  int64_t asc = hhea_asc, desc = hhea_desc;
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) asc = os2->usWinAscent, desc = os2->usWinDescent;
  if (asc + desc <= 0) asc = em * 4 / 5, desc = em / 5;
  const int64_t cell = asc + desc;

  const int64_t h = r.height == 0 ? 16 : r.height;
  int64_t ppem = -h;
  if (h > 0) {
    ppem = h * em / cell + 1;
    while (ppem > 1 && scaled(asc, ppem, em) + scaled(desc, ppem, em) > h) --ppem;
  }
  if (ppem < 1) ppem = 1;
  if (ppem > kMaxFontHeight) return false;
  const int64_t avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : em / 2;
  int64_t x_ppem = ppem;
  if (r.width != 0) {
    const int64_t w = std::abs(int64_t{r.width});
    x_ppem = std::max<int64_t>(1, (2 * w * em + avg) / (2 * avg));
    if (x_ppem > 4 * kMaxFontHeight) return false;
  }
  if (FT_Set_Pixel_Sizes(f, FT_UInt(x_ppem), FT_UInt(ppem)) != 0) return false;

  TextMetrics& tm = out->tm;
  tm.ascent = scaled(asc, ppem, em);
  tm.descent = scaled(desc, ppem, em);
  tm.height = tm.ascent + tm.descent;
  tm.internal_leading = std::max<int32_t>(0, tm.height - int32_t(ppem));
  const int64_t gap = hhea ? hhea->Line_Gap : 0;
  tm.external_leading = std::max<int32_t>(0, scaled(gap - (cell - (hhea_asc + hhea_desc)), ppem, em));
  tm.ave_char_width = scaled(avg, x_ppem, em);
  tm.max_char_width = scaled(hhea ? hhea->advance_Width_Max : f->max_advance_width, x_ppem, em);
  tm.weight = os2 ? os2->usWeightClass : (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  out->ppem = int32_t(ppem);
  if (m.synthetic_bold) {
    out->bold_extra = std::max<int32_t>(1, scaled(1, ppem, 24));
    out->bold_strength = FT_Pos(out->bold_extra) * 64;
    tm.ave_char_width += out->bold_extra;
    tm.max_char_width += out->bold_extra;
    tm.weight = std::max(700, r.weight);
  }

  tm.first_char = os2 ? os2->usFirstCharIndex : 0x20;
  tm.last_char = os2 ? os2->usLastCharIndex : 0xffff;
  if (face.symbol && (tm.first_char & 0xff00) == 0xf000) {
    tm.first_char = char16_t(tm.first_char - 0xf000);
    tm.last_char = char16_t(std::min<int>(0xff, tm.last_char - 0xf000));
  }
  const bool v2 = os2 && os2->version >= 2;
  tm.default_char = v2 && os2->usDefaultChar ? os2->usDefaultChar : 0x1f;
  tm.break_char = v2 && os2->usBreakChar ? os2->usBreakChar : 0x20;

  const bool fixed = FT_IS_FIXED_WIDTH(f) || (post && post->isFixedPitch) ||
                     (os2 && os2->panose[0] == 2 && os2->panose[3] == 9);
  FT_ULong glyf = 0;
  const bool truetype = FT_Load_Sfnt_Table(f, TTAG_glyf, 0, nullptr, &glyf) == 0;
  tm.pitch_and_family = uint8_t((fixed ? 0 : kPitchVariable) | kPitchVector |
                                (truetype ? kPitchTrueType : 0) | family_bits(f, fixed));

  const uint32_t pages = os2 && os2->ulCodePageRange1 ? os2->ulCodePageRange1 : 1;  // no OS/2: Latin 1
  if (face.symbol)
    tm.charset = kSymbolCharset;
  else if (r.charset != kDefaultCharset && (pages & code_page_bit_of_charset(r.charset)))
    tm.charset = r.charset;
  else
    tm.charset = charset_of_code_pages(pages);

  tm.italic = r.italic || (f->style_flags & FT_STYLE_FLAG_ITALIC);
  const int64_t ul_pos = post && post->underlinePosition ? post->underlinePosition : -em / 10;
  const int64_t ul_size = post && post->underlineThickness ? post->underlineThickness : em / 20;
  out->underline_size = std::max(1, scaled(ul_size, ppem, em));
  out->underline_top = std::max(1, scaled(-ul_pos, ppem, em));
  const int64_t st_pos = os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : em / 4;
  const int64_t st_size = os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : em / 20;
  out->strike_size = std::max(1, scaled(st_size, ppem, em));
  out->strike_top = scaled(st_pos, ppem, em);
  return true;
}

// Bitmap faces grow bold by one column, reported as overhang.
void embolden_bitmap(Sizing* out) {
  out->bold_extra = 1;
  out->tm.overhang = 1;
  out->tm.ave_char_width += 1;
  out->tm.max_char_width += 1;
  out->tm.weight = 700;
}

void size_winfnt(const FT_WinFNT_HeaderRec& h, const FontRequest& r, const Match& m, Sizing* out) {
  TextMetrics& tm = out->tm;
  tm.height = h.pixel_height;
  tm.ascent = h.ascent;
  tm.descent = h.pixel_height - h.ascent;
  tm.internal_leading = h.internal_leading;
  tm.external_leading = h.external_leading;
  tm.ave_char_width = h.avg_width;
  tm.max_char_width = h.max_width;
  tm.weight = h.weight;
  tm.first_char = h.first_char;
  tm.last_char = h.last_char;
  tm.default_char = char16_t(h.first_char + h.default_char);
  tm.break_char = char16_t(h.first_char + h.break_char);
  tm.italic = h.italic || r.italic;
  tm.underlined = h.underline || r.underline;
  tm.struck_out = h.strike_out || r.strike_out;
  tm.pitch_and_family = h.pitch_and_family;
  tm.charset = h.charset;
  out->ppem = h.pixel_height - h.internal_leading;
  if (m.synthetic_bold) embolden_bitmap(out);
  out->underline_top = 1;
  out->strike_top = (h.ascent - h.internal_leading) / 2;
}

// Other bitmap faces (BDF, PCF, bitmap-only SFNT): the strike nearest the
// request, figures from the strike.
bool size_bitmap(const Face& face, const FontRequest& r, const Match& m, Sizing* out) {
  FT_Face f = face.ft;
  if (f->num_fixed_sizes < 1) return false;
  const int want = r.height == 0 ? 16 : std::abs(r.height);
  int best = 0;
  for (int i = 1; i < f->num_fixed_sizes; ++i)
    if (std::abs(f->available_sizes[i].height - want) < std::abs(f->available_sizes[best].height - want)) best = i;
  if (FT_Select_Size(f, best) != 0) return false;
  const FT_Size_Metrics& sm = f->size->metrics;
  TextMetrics& tm = out->tm;
  tm.ascent = int32_t((sm.ascender + 63) >> 6);
  tm.descent = int32_t((-sm.descender + 63) >> 6);
  tm.height = tm.ascent + tm.descent;
  tm.internal_leading = std::max<int32_t>(0, tm.height - sm.y_ppem);
  tm.max_char_width = int32_t((sm.max_advance + 63) >> 6);
  tm.ave_char_width = FT_IS_FIXED_WIDTH(f) ? tm.max_char_width : std::max(1, tm.max_char_width / 2);
  tm.weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  tm.first_char = 0x20;
  tm.last_char = 0xffff;
  tm.default_char = 0x1f;
  tm.break_char = 0x20;
  tm.italic = r.italic || (f->style_flags & FT_STYLE_FLAG_ITALIC);
  tm.pitch_and_family = FT_IS_FIXED_WIDTH(f) ? kFamilyModern : kPitchVariable;
  out->ppem = sm.y_ppem;
  if (m.synthetic_bold) embolden_bitmap(out);
  out->underline_top = 1;
  out->strike_top = tm.ascent / 3;
  return true;
}

}  // namespace

uint8_t family_bits(FT_Face f, bool fixed) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version == 0xffff) os2 = nullptr;
  if (fixed) return kFamilyModern;
  if (!os2) return 0;
  switch (os2->panose[0]) {
    case 2:  // Latin text: by serif style
      if (os2->panose[1] >= 11 && os2->panose[1] <= 15) return kFamilySwiss;
      if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return kFamilyRoman;
      break;
    case 3: return kFamilyScript;
    case 4:
    case 5: return kFamilyDecorative;
    default: break;
  }
  switch (os2->sFamilyClass >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7: return kFamilyRoman;
    case 8: return kFamilySwiss;
    case 10: return kFamilyScript;
    case 9: case 12: return kFamilyDecorative;
    default: return 0;
  }
}

bool size_face(const Face& face, const FontRequest& r, const Match& m, Sizing* out) {
  FT_WinFNT_HeaderRec h;
  bool ok;
  if (face.winfnt && FT_Get_WinFNT_Header(face.ft, &h) == 0) {
    ok = FT_Select_Size(face.ft, 0) == 0;
    if (ok) size_winfnt(h, r, m, out);
  } else if (FT_IS_SCALABLE(face.ft)) {
    ok = size_scalable(face, r, m, out);
  } else {
    ok = size_bitmap(face, r, m, out);
  }
  if (!ok) return false;
  out->tm.underlined = out->tm.underlined || r.underline;
  out->tm.struck_out = out->tm.struck_out || r.strike_out;
  return true;
}

}  // namespace qe::platform::fonts
