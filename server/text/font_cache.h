// The cache of loaded fonts, font selection and the current-font state.
#pragma once
#include <cstdint>
#include <string>

#include "library/qe_types.h"
#include "server/text/qef_font.h"

namespace qe {

struct DesignRecord;
struct gdi_font;

// Font type bits.
inline constexpr int32_t kFontUnderline = 0x1;
inline constexpr int32_t kFontBold = 0x2;
inline constexpr int32_t kFontItalic = 0x4;
inline constexpr int32_t kFontStyleBits = 0x7;
inline constexpr int32_t kFontFamilyBits = 0x1fff8;
inline constexpr int32_t kFontCharsetRow = 0x10000;  // + 16 k: row k of the charset table
inline constexpr int32_t kFontSerif = 1 << 25;
inline constexpr int32_t kFontProportional = 1 << 26;
// Loaded type word of a bitmap font: every advance one pixel wider.
inline constexpr int32_t kFontBoldEmulated = static_cast<int32_t>(0x80000000u);

// Family ids.
inline constexpr int32_t kFamilyDeReded = 0;
inline constexpr int32_t kFamilyTimes = 8;
inline constexpr int32_t kFamilyHelvetica = 16;
inline constexpr int32_t kFamilyCourier = 32;
inline constexpr int32_t kFamilySans = 56;
inline constexpr int32_t kFamilyDiacritical = 64;

inline constexpr int kCharsetRows = 13;
inline constexpr int kCharsetFields = 10;
inline constexpr int kCharsetNameSize = 40;

// One cached font: a bitmap font or a Windows font.
struct font_entry {
  qe_wchar name[33];   // face name as requested or as built from the type
  int32_t type;        // requested type (italic cleared for bitmap fonts)
  int32_t height;      // requested height in pixels
  int32_t use_count;
  int32_t flags;       // 3: the Windows menu font
  qef_font* bitmap;
  gdi_font* windows;
};

// What the text output reads of the current font.
struct FontState {
  font_entry* entry = nullptr;
  int32_t height = 12;
  int32_t type = 0;
  int32_t line_height = 0;
  int32_t char_width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  bool variable_pitch = false;
  int32_t text_colour = 0;  // colour value glyph strings are drawn in
  // A transparency above 0 with a draw mode (non-zero) makes glyph strings
  // draw in that mode at alpha 255 - transparency.
  int32_t transparency = 0;
  int16_t draw_mode = 0;
};
FontState& font_state();
// The text colour that list and text drawing impose while state flag 21 is set.
extern int32_t override_text_colour;
// The background (-1 or low byte 254: none) glyph edges are blended against on
// 32-bit surfaces.
extern int32_t text_background_colour;
// What text colours are XOR-ed with while XOR drawing (state flag 64) is on.
extern int32_t xor_colour;

// Sets the text colours (a background other than -1 is also remembered), then
// the font as set_font does.
void set_text_style(int32_t height, int32_t type, int32_t foreground, int32_t background);
// Any pointer may be null.
void get_font_state(int32_t* height, int32_t* type, int32_t* foreground, int32_t* background);

// The cache, in load order.
int font_cache_count();
font_entry* font_cache_at(int index);

// Selects the font of `type` at `height` (or of `name`, null or empty for none),
// loading it when needed; its cache index, or -1 with the current font unchanged.
int LoadFont(int height, const qe_wchar* name, int32_t type);
// Selects a cached entry as it is: its index, or -1 for an entry not cached.
int LoadFont(int height, font_entry* entry);
// The menu font's entry for the design's menu font type, else an entry of the
// same height, style and name; -1 for none.
[[nodiscard]] int find_font(int32_t type, int height);
// The cache index of an entry, -1 when it is not cached.
[[nodiscard]] int find_font(const font_entry* entry);
// While one lives, find_font(type, height) keeps what it found: a redraw asks
// for the same few fonts hundreds of times. Loading or dropping a font, or a
// new charset table, forgets it. Scopes nest.
class FontLookupScope {
 public:
  FontLookupScope();
  ~FontLookupScope();
  FontLookupScope(const FontLookupScope&) = delete;
  FontLookupScope& operator=(const FontLookupScope&) = delete;
};
// get_font_size: the metrics of a font (type -1: -1; keys lose their style bits)
// through get_font_metrics; the tab width goes to the record's width of code 9.
// The current font and height come back afterwards.
struct font_metrics;
int32_t get_font_size(int height, int32_t type, int32_t* char_width, int32_t* line_height, font_metrics* record);
// Loads a bitmap font file; a new entry (not yet cached) or null.
font_entry* load_qef_font(const qe_wchar* name, int height, int32_t type, std::string* path, bool nested);
// The face name of `type` with its style and height suffix into `out` (33 units). A
// name already in `out` is used instead of the type's face.
void font_name_from_id(int32_t type, int height, qe_wchar* out);
void set_font(int height, int32_t type);
// Puts the font part of a saved state back (entry, height, type, metrics),
// whether or not the entry is cached.
void restore_font_state(const FontState& saved);
// Makes a cached entry current again (nothing for an entry not in the cache).
void select_font_entry(font_entry* entry, int height, int32_t type);

// Load-font keys (136 + 8 n with the style bits 1..2) of the current task: the key
// of a loaded font, or -1 when all 14 are taken or nothing loads.
int32_t load_font(const qe_wchar* name, int height, int32_t type);
// Releases the font of a task's key; 0, or -1 for an unknown key.
int32_t free_font_key(int32_t task, int32_t key);
void free_task_font_keys(int32_t task);

void task_add_font(font_entry* entry);
// Puts an entry made elsewhere into the cache; its index (-1 for null).
int add_cached_font(font_entry* entry);
// Destroys every cached entry (display closing).
void free_cached_fonts();
void free_task_fonts(int32_t task);
void release_font(font_entry* entry);
void free_rsc_fonts();
void reset_fonts();

// The charset table: the built-in rows, with a design's rows laid over them when it
// carries more than 8 rows and a first name.
void rebuild_charset_table(const DesignRecord* design);
[[nodiscard]] const char* charset_face(int row, int field);

// Tests: the opener of font files (qe_openA by default), and a clean slate.
using FontOpener = int (*)(const char* path, int mode);
void set_font_opener(FontOpener opener);
void clear_font_cache_for_tests();

// The glyph record of text[at] in `entry`, or null. With `fallback` a quotation
// mark may borrow the glyph of its plain form and a character may come from a
// substitute font; `used` receives the entry the record belongs to.
const uint8_t* font_lookup_glyph(font_entry* entry, const qe_wchar* text, int at, font_entry** used, bool fallback);

}  // namespace qe
