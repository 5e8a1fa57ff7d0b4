// Rendering goes through platform::Font on a 128-column canvas, one code at a
// time; a code the face lacks draws the face's missing-glyph shape, which the
// reference image of U+9FFF lets us recognise.
#include "tools/ttf2qef/converter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "fontfile/qef_format.h"
#include "platform/font.h"
#include "platform/gfx.h"
#include "tools/ttf2qef/glyph_extract.h"
#include "tools/ttf2qef/indic_forms.h"
#include "tools/ttf2qef/rights_notice.h"

namespace qe::ttf2qef {
namespace {

namespace pf = qe::platform;

constexpr int kCanvasWidth = 128;
constexpr char16_t kUnassigned = 0x9FFF;
constexpr int kCombiningWidth = 100;
constexpr int kCombiningColumn = 64;
constexpr char16_t kKa = 0x0995, kKhandaTa = 0x09CE, kVa = 0x0935;
constexpr char16_t kBengaliRa = 0x09B0, kBengaliVirama = 0x09CD;
constexpr char16_t kDevanagariVisarga = 0x0903, kDottedCircle = 0x25CC;

bool is_combining(char32_t c) { return c >= 0x0300 && c <= 0x036F; }
// Non-spacing marks of the scripts the converter prepares forms for.
bool is_spacing_free_mark(char32_t c) { return (c >= 0x0900 && c <= 0x09FF) || (c >= 0x0E31 && c <= 0x0E4E); }
bool cjk_range(char32_t c) { return c >= 0x3200 && c <= 0xFB00; }

// The fonts of one height (main first, then each taller one) and the canvas.
class Renderer {
 public:
  bool open(const ConvertRequest& r) {
    for (int i = 0; i <= r.taller_fonts; ++i) {
      pf::FontRequest q;
      q.face = r.family;
      q.height = -(r.height + r.extra + i);
      q.weight = r.bold ? 600 : 400;
      q.quality = r.grey ? pf::FontQuality::Antialiased : pf::FontQuality::Mono;
      auto f = pf::Font::create(q);
      if (!f) return false;
      f->set_glyph_cache(false);
      fonts_.push_back(std::move(f));
    }
    tm_ = fonts_[0]->metrics();
    if (tm_.height < 1) return false;
    surface_ = pf::Surface::create(pf::PixelFormat::Xrgb8888, {kCanvasWidth, tm_.height + 4 + r.taller_fonts});
    if (!surface_) {
      std::fprintf(stderr, "CreateCompatibleBitmap() failed, errno=%d\n", ENOMEM);
      return false;
    }
    canvas_ = std::make_unique<pf::Canvas>(*surface_);
    canvas_->set_text_color(pf::Rgb{255, 255, 255});
    return true;
  }

  const pf::TextMetrics& metrics() const { return tm_; }
  const pf::Font& font(int i) const { return *fonts_[static_cast<size_t>(i)]; }
  int count() const { return static_cast<int>(fonts_.size()); }

  GlyphImage draw(int font_index, std::u16string_view text, int x) {
    canvas_->fill_rect(surface_->bounds(), pf::Rgb{0, 0, 0});
    font(font_index).text_out(*canvas_, {x, 0}, text);
    GlyphImage img(kCanvasWidth, tm_.height + font_index);
    for (int y = 0; y < img.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(surface_->row(y));
      for (int c = 0; c < kCanvasWidth; ++c) img.px[static_cast<size_t>(y) * kCanvasWidth + c] = row[c] & 0xFFFFFF;
    }
    return img;
  }

 private:
  std::vector<std::unique_ptr<pf::Font>> fonts_;
  pf::TextMetrics tm_;
  std::unique_ptr<pf::Surface> surface_;
  std::unique_ptr<pf::Canvas> canvas_;
};

int width_of(const pf::Font& f, std::u16string_view text) { return f.text_extent(text).w; }

struct Run {
  const ConvertRequest& request;
  Renderer& renderer;
  ExtractSettings settings;
  ExtractState state;
  std::vector<GlyphImage> references;
  std::vector<qef_glyph> glyphs;

  bool kept(const GlyphImage& img, int font_index) const {
    return img.has_ink() && img.px != references[static_cast<size_t>(font_index)].px;
  }

  // One code of the font's range (steps of the main loop).
  void convert_code(char16_t c) {
    const pf::TextMetrics& tm = renderer.metrics();
    const bool always = c == 0x0020 || c == 0x3000 || c == tm.default_char;
    const int tallest = (request.taller_fonts > 0 && cjk_range(c)) ? request.taller_fonts : 0;
    // A code the face lacks would draw the reference shape: no need to render it.
    if (!always && !renderer.font(0).has_glyph(c)) return;
    const std::u16string text(1, c);
    for (int i = tallest; i >= 0; --i) {
      const pf::Font& f = renderer.font(i);
      int advance = width_of(f, text);
      int column = 0;
      // Marks without advance hang left of their origin: drawn at column 0
      // they would be cut off. Any script's, not only the Latin accents.
      const bool mark = advance < 1 && (is_combining(c) || is_spacing_free_mark(c));
      if (mark) {
        advance = kCombiningWidth;
        column = kCombiningColumn;
      }
      const GlyphImage img = renderer.draw(i, text, column);
      if (advance == 0) advance = tm.ave_char_width;
      if (!always && !kept(img, i)) continue;
      if (i > 0) {
        const InkBox box = ink_box(img, 0, img.height - 1);
        if (box.width() > tm.height || box.rows() > tm.height) continue;
      }
      if (auto g = extract_glyph(img, {c, advance, 0, mark}, settings, &state)) glyphs.push_back(std::move(*g));
      return;
    }
  }

  void convert_form(const IndicForm& form, int trim) {
    std::u16string text = form.text;
    if (form.reph_pass) text.insert(0, {kBengaliRa, kBengaliVirama});
    // A text of several characters the face lacks would draw several
    // missing-glyph shapes, which no longer look like the reference.
    for (char16_t u : text)
      if (!renderer.font(0).has_glyph(u)) return;
    int advance = width_of(renderer.font(0), text);
    const bool mark = advance < 1;
    GlyphImage img = renderer.draw(0, text, mark ? kCombiningColumn : 0);
    if (!kept(img, 0)) return;
    if (mark) advance = kCombiningWidth;
    clean_devanagari_sign(img, form.code, state.circle, &advance);
    if (auto g = extract_glyph(img, {form.code, advance, trim, mark}, settings, &state))
      glyphs.push_back(std::move(*g));
  }

  void convert_bengali() {
    const pf::Font& f = renderer.font(0);
    const int khanda_ta = width_of(f, std::u16string(1, kKhandaTa));
    const int ka = width_of(f, std::u16string(1, kKa));
    const std::vector<IndicForm> forms = bengali_forms();
    // Reph forms come after all others, as their own pass.
    for (bool reph : {false, true})
      for (const IndicForm& form : forms) {
        if (form.reph_pass != reph) continue;
        const int trim = form.trim == Trim::RightKhandaTa ? khanda_ta : form.trim == Trim::LeftKa ? -ka : 0;
        convert_form(form, trim);
      }
  }

  void convert_devanagari() {
    // A renderer that draws the lone sign on a dotted circle leaves the circle
    // in the sign's image; the circle drawn alone shows where.
    // A face without either draws its missing-glyph shape twice: no circle then.
    const GlyphImage sign = renderer.draw(0, std::u16string(1, kDevanagariVisarga), 0);
    const GlyphImage circle = renderer.draw(0, std::u16string(1, kDottedCircle), 0);
    if (kept(sign, 0) && kept(circle, 0)) state.circle = record_dotted_circle(sign, circle);
    const int va = width_of(renderer.font(0), std::u16string(1, kVa));
    for (const IndicForm& form : devanagari_forms()) convert_form(form, form.trim == Trim::RightVa ? va : 0);
  }
};

void fill_header(const ConvertRequest& r, const pf::TextMetrics& tm, int glyph_count, qef_header* h) {
  std::memset(h, 0, sizeof *h);
  h->version = kQefVersion;
  std::snprintf(h->face_name, sizeof h->face_name, "%s", r.family.c_str());
  h->reference_size = tm.height;
  h->cell_height = tm.height;
  h->avg_width = tm.ave_char_width;
  h->max_width = tm.max_char_width;
  h->ascent = tm.ascent;
  h->descent = tm.descent;
  h->glyph_count = glyph_count;
  h->flags = kQefProportional;
  h->style = (r.bold ? kQefStyleBold : 0) | (r.grey ? kQefGreyGlyphs : 0);
  h->weight = tm.weight;
  const int top = r.cut_top ? 1 : 0, bottom = r.cut_bottom ? 1 : 0;
  h->ascent -= top;
  h->descent -= bottom;
  h->cell_height -= top + bottom;
}

int cut_height(const ConvertRequest& r) { return r.height - (r.cut_top ? 1 : 0) - (r.cut_bottom ? 1 : 0); }

}  // namespace

std::string output_path(const ConvertRequest& r) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", cut_height(r));
  return r.directory + "/" + r.face + (r.bold ? "B" : "") + digits + ".qef";
}

ConvertReport convert_height(const ConvertRequest& r, int charset_position, const CharsetFilter& filter,
                             const Progress& progress) {
  ConvertReport report;
  report.path = output_path(r);
  Renderer renderer;
  if (!renderer.open(r)) return report;
  const pf::TextMetrics& tm = renderer.metrics();

  Run run{r, renderer, {}, {}, {}, {}};
  run.settings = {tm.height, tm.descent, r.cut_top, r.cut_bottom, r.proportional, r.grey, r.taller_fonts};
  for (int i = 0; i < renderer.count(); ++i) run.references.push_back(renderer.draw(i, std::u16string(1, kUnassigned), 0));

  const int first = std::max<int>(0x20, tm.first_char), last = tm.last_char;
  int shown = -1;
  for (int c = first; c <= last; ++c) {
    const int percent = (c - first) * 100 / (last - first + 1);
    if (percent > shown && progress) progress(shown = percent);
    if (filter.admits(static_cast<char32_t>(c))) run.convert_code(static_cast<char16_t>(c));
  }
  if (charset_position == kBengaliPosition) run.convert_bengali();
  if (charset_position == kDevanagariPosition) run.convert_devanagari();

  // The forms may share codes with the font's own private-use glyphs: the first stays.
  std::stable_sort(run.glyphs.begin(), run.glyphs.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  run.glyphs.erase(std::unique(run.glyphs.begin(), run.glyphs.end(),
                               [](const auto& a, const auto& b) { return a.code == b.code; }),
                   run.glyphs.end());

  for (qef_glyph& g : run.glyphs) fit_advance(&g, cut_height(r));
  qef_header h;
  fill_header(r, tm, static_cast<int>(run.glyphs.size()), &h);
  // Taller fonts with a code table let the server space the CJK glyphs.
  h.extra_advance = r.taller_fonts > 0 && filter.has_table() ? 1 : 0;
  if (!build_qef_image(h, run.glyphs, cut_height(r), &report.image)) return report;
  if (progress) progress(100);
  report.rendered = true;
  report.glyphs = static_cast<int>(run.glyphs.size());
  report.cell_height = tm.height;
  report.touch_top = run.state.touch_top;
  report.touch_bottom = run.state.touch_bottom;
  if (const int64_t base = filter.coverage_base(); base > 0)
    report.coverage = static_cast<int>(report.glyphs * int64_t{100} / base);
  return report;
}

int convert_heights(const ConvertRequest& base, const std::vector<int>& heights, bool bold_too, int charset_position,
                    const RunObserver& observer) {
  int written = 0;
  const CharsetFilter filter(charset_position);
  for (int h : heights)
    for (bool bold : {false, true}) {
      if ((bold && !bold_too) || h < 1) continue;
      ConvertRequest r = base;
      r.height = h;
      r.bold = bold;
      if (observer.starting) observer.starting(r);
      const ConvertReport report = convert_height(r, charset_position, filter, observer.progress);
      bool ok = false;
      int error = 0;
      if (report.rendered) {
        errno = 0;
        ok = write_qef_file(report.path, report.image);
        error = ok ? 0 : errno;
        written += ok ? 1 : 0;
      }
      if (observer.finished) observer.finished(report, ok, error);
    }
  return written;
}

std::string family_rights_notice(const std::string& family) {
  pf::FontRequest q;
  q.face = family;
  q.height = -12;
  const auto f = pf::Font::create(q);
  std::vector<uint8_t> data;
  if (!f || !f->file_data(0, &data)) return {};
  return find_rights_notice(data);
}

}  // namespace qe::ttf2qef
