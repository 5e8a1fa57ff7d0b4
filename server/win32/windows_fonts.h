// Windows fonts: the fonts of the platform, beside the server's bitmap fonts.
// A request (type bits and height, or a face) becomes a LOGFONT-like request
// of the platform font layer; characters a face cannot show are written with
// a fall-back face chosen by script.
#pragma once
#include <cstdint>
#include <string>

#include "library/qe_types.h"
#include "platform/font.h"
#include "server/win32/gdi_objects.h"

namespace qe {

struct font_entry;
struct display_rec;

// Flags of a Windows-font record besides the request's type bits.
inline constexpr int32_t kGdiFontSwitch1 = 0x4000000;
inline constexpr int32_t kGdiFontSwitch10 = 0x2000000;
inline constexpr int32_t kGdiFontSerif = 0x20000000;

// The Windows side of a font_entry (owned by it).
struct gdi_font {
  GdiHandle handle = 0;
  std::string face;  // 8-bit face name
  int32_t flags = 0;
  int32_t height = 0;
  platform::TextMetrics metrics;
};

// Fills `lf` for a face (null: by the type's family) at `height`; 1.
int32_t build_logfont(platform::FontRequest* lf, const qe_wchar* face, int height, int32_t type);
// The enumeration step: takes the family's description into `lf` when its name
// is the face asked for; false then, which stops the enumeration.
bool find_face_exact(const platform::FontFamily& family, platform::FontRequest* lf);
// A counted platform font; 0 when it cannot be made.
GdiHandle create_counted_font(const platform::FontRequest& lf);

// A new entry with a platform font of `type` at `height` (0: the face's default
// size) with the face `name` (null: the face of the type), added to the task's
// fonts; null when there is none.
font_entry* create_gdi_font(int height, int32_t type, const qe_wchar* name);
// Releases the Windows side of an entry.
void free_gdi_font(gdi_font* font);

// The entry that can show text[0] in place of `entry` (`entry` itself when it
// can), or null. Without text the cache is reset and `entry` returned.
font_entry* find_fallback_font(font_entry* entry, int height, int32_t style, const qe_wchar* text);

// Writes a text in the current Windows font with fall-back runs, its top-left
// corner at (x, y) (y counts upwards on windows, downwards on surfaces); its
// width, 0 without a Windows font.
int32_t gdi_text_out(int32_t x, int32_t y, const qe_wchar* text);
// One run in the current font; its width.
int32_t text_out_run(int32_t x, int32_t y, const qe_wchar* text);
// The run as it stands onto the current DC at DC (x, y); its width.
int32_t text_out_plain(int32_t x, int32_t y, const qe_wchar* text, int32_t length);
// Text in the current Windows font onto a software surface (turned about the
// current text origin, when one is set); its width.
int32_t draw_rotated_text(display_rec* d, int32_t x, int32_t y, const qe_wchar* text);

// The quotation marks that faces other than "Times..." and "Couri..." write as
// a plain one.
[[nodiscard]] bool is_fancy_quote(qe_wchar c);
[[nodiscard]] bool face_keeps_quotes(const std::string& face);

// The server's bitmap font file, added on the first DeReded request.
std::string bitmap_font_file();
int32_t& bitmap_font_count();
void remove_bitmap_font_file();
// Frees every cached font and the fall-back cache (display closing).
void free_font_cache();

// The interface font of the system look: its face (empty: none known) and
// whether font creation is forced to the stock interface font meanwhile.
struct InterfaceFont {
  std::string face;
  int32_t height = -12;
  bool forced = false;
};
InterfaceFont& interface_font();

// Tests of the bitmap-font paths: a machine without platform faces.
void set_gdi_fonts_for_tests(bool on);

}  // namespace qe
