// The drawing layer: pixel surfaces in memory, regions, and a Canvas that draws
// into a surface with GDI's conventions (half-open rectangles, clip in device
// coordinates, fills that ignore the raster operation, premultiplied alpha
// blending). It needs no display.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"

union pixman_image;  // the pixel engine's handle; its header stays inside platform/gfx

namespace qe::platform {

// ---------------------------------------------------------------------------
// Pixel formats. Rows are top-down. 32-bit values are native little-endian
// words 0xAARRGGBB (bytes B, G, R, A in memory); Rgb888 is bytes B, G, R.
enum class PixelFormat : uint8_t {
  Xrgb8888,        // top byte ignored on read
  Argb8888,        // straight alpha (DIB sections)
  Argb8888Premul,  // premultiplied alpha (layered content, blend sources, icons)
  Rgb888,
  Rgb565,          // red in the top 5 bits
  Xrgb1555,        // top bit ignored on read
  Index8,          // index into the surface's 256-entry colour table
  A8,              // alpha only
  A1,              // alpha only, one bit; pixel i is bit (i mod 8) of byte i/8
};

int bits_per_pixel(PixelFormat f);
bool has_alpha(PixelFormat f);  // Argb8888, Argb8888Premul, A8, A1

// Largest side of a surface or DIB; larger sizes are refused.
inline constexpr int32_t kMaxSurfaceSide = 32767;

// ---------------------------------------------------------------------------
// A set of pixels made of rectangles (clip, damage, exposure). Operations that
// run out of memory leave the region empty and `failed()` true.
class Region {
 public:
  Region();
  explicit Region(const Rect& r);
  Region(const Region& o);
  Region(Region&& o) noexcept;
  Region& operator=(const Region& o);
  Region& operator=(Region&& o) noexcept;
  ~Region();

  void clear();
  void set(const Rect& r);
  void set(std::span<const Rect> rects);
  void unite(const Rect& r);
  void unite(const Region& o);
  void intersect(const Rect& r);
  void intersect(const Region& o);
  void subtract(const Rect& r);
  void subtract(const Region& o);
  void translate(int32_t dx, int32_t dy);

  bool empty() const;
  Rect bounds() const;  // {0,0,0,0} when empty
  size_t rect_count() const;
  Rect rect(size_t i) const;  // bands top to bottom, each left to right
  std::vector<Rect> rects() const;
  bool contains(Point p) const;
  bool contains(const Rect& r) const;    // every pixel of r is inside
  bool intersects(const Rect& r) const;  // some pixel of r is inside
  bool failed() const;
  friend bool operator==(const Region& a, const Region& b);

 private:
  friend class Canvas;
  friend struct RegionAccess;
  void check(int ok);
  // Storage of the engine's region32 (extents box plus a data pointer).
  alignas(8) unsigned char storage_[24];
  bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Pixels in memory, owned or wrapped. Not copyable; made only through the
// factories, which refuse bad sizes. One thread at a time, reads included (an
// Index8 surface caches its nearest-colour look-ups).
class Surface {
 public:
  // A zeroed surface. Null for sizes below 1 or above kMaxSurfaceSide, or
  // when memory runs out.
  [[nodiscard]] static std::unique_ptr<Surface> create(PixelFormat f, Size s);
  // A surface over the caller's buffer (kept alive by the caller). Null when the
  // size is bad, the stride is shorter than a row, or the rows do not fit in
  // `buffer_bytes`.
  [[nodiscard]] static std::unique_ptr<Surface> wrap(PixelFormat f, Size s, void* pixels,
                                                     size_t stride, size_t buffer_bytes);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  PixelFormat format() const { return format_; }
  Size size() const { return size_; }
  int32_t width() const { return size_.w; }
  int32_t height() const { return size_.h; }
  Rect bounds() const { return Rect::from_size(size_); }
  size_t stride() const { return stride_; }
  uint8_t* row(int32_t y) { return pixels_ + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(int32_t y) const { return pixels_ + static_cast<size_t>(y) * stride_; }

  // Stored value of one pixel in the surface's format; 0 outside.
  uint32_t pixel(Point p) const;
  // Writes a stored value; ignored outside. Marks no damage.
  void set_pixel(Point p, uint32_t value);

  // The colour of a stored value, and the stored value nearest to a colour
  // (Index8: the closest table entry, an exact one when present).
  Rgb decode(uint32_t value) const;
  uint32_t encode(Rgb c) const;

  // The colour table of an Index8 surface (256 entries, black at first);
  // empty for other formats. set_palette takes up to 256 entries.
  std::span<const Rgb> palette() const;
  void set_palette(std::span<const Rgb> colors);

  // Changed pixels since the last take_damage. Canvas operations add what they draw.
  void mark_damage(const Rect& r);
  void mark_damage(const Region& r);
  const Region& damage() const { return damage_; }
  [[nodiscard]] Region take_damage();

 private:
  friend struct SurfaceAccess;
  struct IndexTable;
  Surface(PixelFormat f, Size s, uint8_t* pixels, size_t stride);

  PixelFormat format_;
  Size size_;
  uint8_t* pixels_;
  size_t stride_;
  void* owned_ = nullptr;                // our own buffer, or null when wrapped
  pixman_image* image_ = nullptr;        // null when the engine cannot address the buffer
  std::unique_ptr<IndexTable> table_;    // Index8 only
  Region damage_;
};

// ---------------------------------------------------------------------------
// A colour as drawing calls take it: an Rgb value, or (like GDI's PALETTEINDEX)
// an entry of a colour table: the index itself on an Index8 surface, else the
// colour of the Canvas's selected table (black without one).
struct Color {
  constexpr Color(Rgb c) : rgb(c) {}  // NOLINT: implicit on purpose
  static constexpr Color from_index(uint8_t i) {
    Color c{Rgb{}};
    c.index = i;
    return c;
  }
  Rgb rgb;
  int16_t index = -1;
};

// Raster operations of the line and shape primitives: the pen's stored pixel
// value combined bitwise with the pixel already there.
enum class Rop2 : uint8_t { Copy, Xor, And, Or };

// ---------------------------------------------------------------------------
// Pens and brushes of the line and shape primitives (Canvas::set_pen and on).
// A pen of width 1 or less is cosmetic: one pixel wide, styled by a dash
// pattern counted in pixels along the line. A pen of width 2 or more is solid
// whatever its style (Null excepted) and has caps and joins.
enum class PenStyle : uint8_t {
  Solid,
  Dash,        // 18 on, 6 off
  Dot,         // 3 on, 3 off
  DashDot,     // 9 on, 6 off, 3 on, 6 off
  DashDotDot,  // 9 on, 3 off, 3 on, 3 off, 3 on, 3 off
  Alternate,   // every other pixel
  Null,        // draws nothing
};
enum class LineCap : uint8_t { Round, Square, Flat };
enum class LineJoin : uint8_t { Round, Bevel };

struct Pen {
  PenStyle style = PenStyle::Solid;
  int32_t width = 1;
  Color color = Rgb{0, 0, 0};
  LineCap cap = LineCap::Round;
  LineJoin join = LineJoin::Round;
};

enum class BrushStyle : uint8_t { Solid, Null };
struct Brush {
  BrushStyle style = BrushStyle::Solid;
  Color color = Rgb{255, 255, 255};
};

// ---------------------------------------------------------------------------
// A device-independent bitmap as the callers hand it over: BMP-style rows,
// each padded to 4 bytes, bottom-up for a positive height, top-down for a
// negative one.
enum class DibCompression : uint8_t { Rgb, BitFields };
enum class DibAlpha : uint8_t {
  None,           // the fourth byte of 32-bit pixels is ignored (read) or 0 (written)
  Straight,       // it is a straight alpha
  Premultiplied,  // it is the alpha of premultiplied colours
};

struct Dib {
  int32_t width = 0;
  int32_t height = 0;       // > 0 bottom-up, < 0 top-down
  uint16_t bit_count = 32;  // 1, 4, 8, 16, 24 or 32
  DibCompression compression = DibCompression::Rgb;
  // Bit fields of 16- and 32-bit pixels. With DibCompression::Rgb, 16-bit
  // pixels are 555 and 32-bit ones 0x00ff0000/0xff00/0xff.
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  DibAlpha alpha = DibAlpha::None;
  uint16_t color_count = 0;  // entries of `colors` in use (1/4/8 bits)
  std::array<Rgb, 256> colors{};

  int32_t rows() const { return height < 0 ? -height : height; }
  bool top_down() const { return height < 0; }
};

// Bytes of one padded DIB row, 0 for a bad width or bit count.
size_t dib_row_bytes(int32_t width, int bit_count);

// How a two-vertex gradient runs: along x or along y.
enum class GradientMode : uint8_t { Horizontal, Vertical };

// A gradient stop as GDI's TRIVERTEX: 16-bit channels, the 8-bit value in the
// high byte.
struct GradientVertex {
  int32_t x = 0;
  int32_t y = 0;
  uint16_t r = 0, g = 0, b = 0, a = 0;
};

// ---------------------------------------------------------------------------
// What a device context is to the callers: a target surface, an origin added to
// every logical coordinate, a clip (in device coordinates, always inside the
// surface) and colour state. Every operation cuts to the clip and marks what
// it changes as damage of the surface.
class Canvas {
 public:
  explicit Canvas(Surface& target);

  Surface& surface() { return *surface_; }
  const Surface& surface() const { return *surface_; }

  // Device position of logical (0, 0).
  void set_origin(Point p) { origin_ = p; }
  Point origin() const { return origin_; }
  Point to_device(Point p) const { return {sat_add(p.x, origin_.x), sat_add(p.y, origin_.y)}; }
  Rect to_device(const Rect& r) const { return r.translated(origin_.x, origin_.y); }

  // The clip, in device coordinates; cut to the surface.
  void set_clip(const Rect& device);
  void set_clip(const Region& device);
  void reset_clip();  // the whole surface
  const Region& clip() const { return clip_; }

  void set_text_color(Rgb c) { text_color_ = c; }
  Rgb text_color() const { return text_color_; }
  // The table that index colours take on surfaces without a table of their own.
  void select_palette(std::span<const Rgb> table) { palette_ = table; }

  // The stored value a colour takes on the target surface.
  uint32_t pixel_value(Color c) const;

  // Fills a rectangle with one colour, always as a copy (like FillRect).
  void fill_rect(const Rect& r, Color c);
  void set_pixel(Point p, Color c);
  // Pixels [x0, x1) of row y (logical), in one colour. The damage is marked
  // once, for the bounds of all of them.
  struct RowSpan {
    int32_t y, x0, x1;
  };
  void fill_spans(std::span<const RowSpan> spans, Color c);
  // The colour at a point; nothing outside the clip.
  std::optional<Rgb> get_pixel(Point p) const;

  // Copies `src_rect` of `src` to `dst` with format conversion. Colours pass
  // unchanged where the target can hold them; narrower channels keep their top
  // bits (Rgb565 and Xrgb1555 truncate) and widen by bit replication. Alpha
  // moving between straight and premultiplied formats is converted; a target
  // without alpha takes the source's stored channels (as a bit copy would).
  // Index8 targets take the nearest table colour. `src` may be the target.
  void blit(Point dst, const Surface& src, const Rect& src_rect);

  // Composites `src_rect` of `src` over the target (OVER with the engine's
  // rounding). Premultiplied sources use their alpha, straight ones are
  // premultiplied first, sources without alpha count as opaque;
  // `constant_alpha` scales the whole source as well.
  void alpha_blend(Point dst, const Surface& src, const Rect& src_rect,
                   uint8_t constant_alpha = 255);

  // Draws `src_rect` (top-down image coordinates; the whole image when empty)
  // of a DIB at `dst`. False when the description or the buffer is bad.
  [[nodiscard]] bool put_dib(Point dst, const Dib& dib, const void* bits, size_t bits_size,
                             const Rect& src_rect = {});
  // Reads `area` (logical) into a DIB of `dib.bit_count`, compression and
  // alpha; width and height are set from the area, keeping the sign of
  // `dib.height` (negative: top-down). For 1, 4 and 8 bits it also fills the
  // colour table: the surface's own for an Index8 surface at 8 bits, the
  // colours found when they fit, else a fixed table with nearest colours.
  // Pixels outside the surface read as black. False when the area or buffer is bad.
  [[nodiscard]] bool get_dib(const Rect& area, Dib& dib, void* bits, size_t bits_size) const;

  // Fills the rectangle spanned by two vertices with a linear ramp:
  // channel = c0 + (c1 - c0) * (x - x0) / (x1 - x0) in 16-bit channel values,
  // truncated toward zero, the pixel taking the high byte (rows likewise for
  // Vertical). Alpha is written into formats that store it.
  void gradient_fill(const GradientVertex& v0, const GradientVertex& v1, GradientMode mode);

  // Moves the pixels of `area` (logical) by (dx, dy) within the area and the
  // clip; returns the part of the area (logical, inside the clip) that received
  // no pixels and needs repainting.
  [[nodiscard]] Region scroll(const Rect& area, int32_t dx, int32_t dy);

  void draw_coverage(Point dst, const Surface& mask, const Rect& mask_rect);  // A8 mask in the text colour, OVER

  // The glyphs of one text run, each drawn as draw_coverage of its whole mask
  // would draw it; the target, clip and colour are looked at once and the
  // damage marked once when the run ends. The canvas must not change while
  // the run lives.
  class CoverageRun {
   public:
    explicit CoverageRun(Canvas& canvas);
    ~CoverageRun();
    CoverageRun(const CoverageRun&) = delete;
    CoverageRun& operator=(const CoverageRun&) = delete;
    void draw(Point dst, const Surface& mask);

   private:
    Canvas& canvas_;
    bool direct_ = false;  // a 32-bit target under one clip rectangle
    Rect clip_{};
    uint32_t src_ = 0;
    Rect drawn_{};
  };
  // For the raster primitives: writes stored value `value` over device row y,
  // columns [x0, x1), cut by the clip, combined with the old pixels by `op`.
  // Marks no damage: callers mark their bounding box once.
  void write_span(int32_t y, int32_t x0, int32_t x1, uint32_t value, Rop2 op);

 private:
  // Calls f with each clip rectangle cut to `device`, skipping empty ones.
  template <class F>
  void for_each_visible(const Rect& device, F&& f) const {
    const Rect cut = clip_.bounds().intersected(device);
    if (cut.empty()) return;
    const size_t n = clip_.rect_count();
    if (n == 1) {
      f(cut);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const Rect r = clip_.rect(i).intersected(cut);
      if (!r.empty()) f(r);
    }
  }
  void blit_device(Point dst, const Surface& src, const Rect& src_rect);
  void alpha_blend_device(Point dst, const Surface& src, const Rect& src_rect, uint8_t alpha);

  Surface* surface_;
  Point origin_;
  Region clip_;
  Rgb text_color_{0, 0, 0};
  std::span<const Rgb> palette_;

  // -------------------------------------------------------------------------
  // Lines and shapes with the selected pen, brush and raster operation. The
  // raster operation applies once per pixel and call: each call rasterises
  // its pen pixels into one coverage mask and its brush pixels into another
  // (less the pen's), so drawing anything twice in Rop2::Xor restores the
  // surface. Points are logical; the pen's pixels are centred on them. Boxes
  // with left > right or top > bottom are put in order first; an empty box
  // draws nothing.
 public:
  void set_pen(const Pen& p) { pen_ = p; }
  const Pen& pen() const { return pen_; }
  void set_brush(const Brush& b) { brush_ = b; }
  const Brush& brush() const { return brush_; }
  void set_rop2(Rop2 op) { rop2_ = op; }
  Rop2 rop2() const { return rop2_; }

  // The current position. move_to also restarts the pen's dash pattern,
  // which otherwise runs on from one line_to to the next.
  void move_to(Point p);
  Point position() const { return position_; }
  // A line from the current position to p, which becomes the current
  // position. A cosmetic pen leaves out the last pixel: max(|dx|, |dy|)
  // pixels, 8-connected.
  void line_to(Point p);
  // Lines through the points (a cosmetic pen leaves out the last point); the
  // dash pattern starts afresh and runs on across the joints. A wide pen
  // joins the segments and caps the two ends. The current position stays.
  void polyline(std::span<const Point> points);
  // The brush fills the pixels whose centres lie inside the closed figure
  // (even-odd, top-left rule: a pixel centre on a left or top edge is inside,
  // on a right or bottom edge outside); the pen outlines it, the closing
  // segment included.
  void polygon(std::span<const Point> points);
  // The pen outlines the border pixels of the box (right and bottom edges
  // excluded, like every Rect), the brush fills what lies inside the outline,
  // the whole box under a null pen.
  void rectangle(const Rect& box);
  // The ellipse fitted into the box: its outline touches the box's four
  // sides from inside and is symmetric about both centre lines.
  void ellipse(const Rect& box);
  // Part of the ellipse of `box`, counter-clockwise from the ray through
  // `start` to the ray through `end` (both ends drawn); start == end draws
  // the whole outline. No brush.
  void arc(const Rect& box, Point start, Point end);
  // Inverts every other pixel (x + y even, device coordinates) of the box's
  // one-pixel border, whatever the pen, brush and raster operation: drawn
  // twice it disappears.
  void focus_rect(const Rect& box);

 private:
  Pen pen_;
  Brush brush_;
  Rop2 rop2_ = Rop2::Copy;
  Point position_;
  uint64_t pen_phase_ = 0;  // pixels of the dash pattern used since move_to
};

// ---------------------------------------------------------------------------
// PNG files for screenshots and test fixtures. Alpha formats are written with
// straight alpha, the others without alpha. Read images are Argb8888 when they
// carry alpha, else Xrgb8888; null on any error.
[[nodiscard]] bool write_png(const Surface& s, const std::string& path);
[[nodiscard]] std::unique_ptr<Surface> read_png(const std::string& path);

}  // namespace qe::platform
