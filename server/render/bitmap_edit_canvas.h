// The canvas of the bitmap editor: the picture of a bitmap or icon object
// with a surface that collects the pixels of a tool's shape, and the writes
// of those pixels into the picture.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/image_setters.h"

namespace qe {

struct display_rec;
struct image_rec;
struct obj_rec;

// Tools of the first v_length byte.
enum EditTool : int32_t {
  kToolNone = 0,
  kToolPencil = 1,
  kToolLine = 2,
  kToolRect = 3,
  kToolFilledRect = 4,
  kToolEllipse = 5,
  kToolFilledEllipse = 6,
  kToolFill = 8,
};

struct EditPoint {
  int32_t x = 0, y = 0;
  bool operator==(const EditPoint&) const = default;
};

class EditCanvas {
 public:
  EditCanvas() = default;
  EditCanvas(const EditCanvas&) = delete;
  EditCanvas& operator=(const EditCanvas&) = delete;
  ~EditCanvas();

  // Finds the picture: 32 x 32 for icons, the image record's size and the
  // picture's depth for bitmaps. False without a picture.
  bool open(obj_rec* o);
  // Makes the temporary surface; false (and nothing made) without memory.
  bool make_surface();
  // False once the picture the surface lies over is no longer the object's.
  [[nodiscard]] bool unchanged() const;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t bits() const { return bits_; }
  bool icon() const { return icon_; }
  // Pixels of more than 4 bits are written directly into the picture.
  bool direct() const { return !icon_ && bits_ > 4; }
  image_rec* record() const { return rec_; }
  EditPoint clamp(EditPoint p) const;

  // Sets the colour the picture stores (`stored`) and the one the pixel
  // editor is handed (`shown`), and the pen width of lines.
  void set_pen(int32_t stored, int32_t shown, int32_t width);

  // Collects the pixels of a shape from `a` to `b` into points().
  void collect_pencil(EditPoint last, EditPoint p, bool jumped);
  void collect_shape(int32_t tool, EditPoint a, EditPoint b);
  // The set pixels of a filled ellipse drawn into a mask of the canvas size.
  void collect_filled_ellipse_mask(EditPoint a, EditPoint b);
  // Every pixel of the rectangle.
  void collect_filled_rect(EditPoint a, EditPoint b);
  std::vector<PixelRecord>& points() { return points_; }

  // The points shown through the pixel editor as a preview; taken back by
  // take_back_preview in reverse order, so that a pixel named twice gets its
  // first old value back.
  void apply_preview(obj_rec* o);
  void take_back_preview(obj_rec* o);
  void keep_preview() { preview_.clear(); }
  // The points written with the surface's pixel writer (direct canvases).
  void write_points();
  // Shapes written straight into a direct canvas.
  void fill_rect(EditPoint a, EditPoint b);
  void fill_ellipse(EditPoint a, EditPoint b);
  void flood(EditPoint p);

 private:
  bool locate_bitmap(uint8_t** pixels, int64_t* stride, int64_t* size) const;
  void take_list_points();

  obj_rec* o_ = nullptr;
  image_rec* rec_ = nullptr;
  bool icon_ = false;
  int32_t width_ = 0, height_ = 0, bits_ = 0;
  uint8_t* picture_ = nullptr;  // the BMP block the surface lies over (direct canvases)
  uint8_t* own_pixels_ = nullptr;
  display_rec* surface_ = nullptr;
  int32_t stored_ = 0, shown_ = 0, pen_ = 1;
  std::vector<PixelRecord> points_;
  std::vector<PixelRecord> preview_;
};

}  // namespace qe
