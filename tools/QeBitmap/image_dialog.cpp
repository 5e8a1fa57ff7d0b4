// The image dialog's work on QeBitmap's image.
#include "tools/QeBitmap/image_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/compression/gzip.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"

namespace qe::bitmap {
namespace {

constexpr int kTableSize = 256;
constexpr int kTolerances[] = {0, 2, 4, 6, 8};

// Smallest n such that every value lies on the grid of steps 256 div (2^n - 1).
int bits_for(const bool (&values)[256]) {
  for (int n = 1; n < 8; n++) {
    const int step = 256 / ((1 << n) - 1);
    bool fits = true;
    for (int v = 0; v < 256 && fits; v++) fits = !values[v] || v % step == 0;
    if (fits) return n;
  }
  return 8;
}

// Distinct colours of a 24-bit image, compared with the given bits and tolerance;
// nothing past 256.
std::optional<std::vector<Rgb>> colour_list(const Image& image, const DepthChoice& c, int tolerance) {
  const int shift[3] = {8 - std::clamp(c.red_bits, 1, 8), 8 - std::clamp(c.green_bits, 1, 8),
                        8 - std::clamp(c.blue_bits, 1, 8)};
  auto near = [&](Rgb a, Rgb b) {
    return std::abs((a.r >> shift[0]) - (b.r >> shift[0])) <= tolerance &&
           std::abs((a.g >> shift[1]) - (b.g >> shift[1])) <= tolerance &&
           std::abs((a.b >> shift[2]) - (b.b >> shift[2])) <= tolerance;
  };
  std::vector<Rgb> list;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const Rgb p = image.colour(x, y);
      if (std::none_of(list.begin(), list.end(), [&](Rgb e) { return near(e, p); })) {
        if (list.size() == kTableSize) return std::nullopt;
        list.push_back(p);
      }
    }
  // The pixels are matched again when the image is built, against the same rule.
  return list;
}

Image indexed_from(const Image& image, const std::vector<Rgb>& list, const DepthChoice& c, int tolerance) {
  Image out = make_image(image.width, image.height, 8);
  out.x_pels = image.x_pels;
  out.y_pels = image.y_pels;
  for (size_t i = 0; i < list.size(); i++) out.set_entry(int(i), list[i]);
  const int shift[3] = {8 - std::clamp(c.red_bits, 1, 8), 8 - std::clamp(c.green_bits, 1, 8),
                        8 - std::clamp(c.blue_bits, 1, 8)};
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const Rgb p = image.colour(x, y);
      for (size_t i = 0; i < list.size(); i++) {
        const Rgb e = list[i];
        if (std::abs((e.r >> shift[0]) - (p.r >> shift[0])) <= tolerance &&
            std::abs((e.g >> shift[1]) - (p.g >> shift[1])) <= tolerance &&
            std::abs((e.b >> shift[2]) - (p.b >> shift[2])) <= tolerance) {
          out.set_index(x, y, int(i));
          break;
        }
      }
    }
  return out;
}

std::optional<Image> dithered(const Image& image, int depth) {
  const Bytes bmp = to_bmp(image);
  // Four bits: the standard 16 colours as the palette to dither to.
  Bytes palette;
  if (depth == 4) {
    palette.assign(64, 0);
    for (int i = 0; i < 16; i++) {
      const Rgb c = standard_colour(i);
      palette[4 * size_t(i)] = c.b;
      palette[4 * size_t(i) + 1] = c.g;
      palette[4 * size_t(i) + 2] = c.r;
    }
  }
  void* out = qe_dither(bmp.data(), 8, palette.empty() ? nullptr : palette.data(), int(palette.size() / 4));
  if (!out) return std::nullopt;
  qe_bitmap_fileheader file;
  qe_bitmap_infoheader info;
  qe_read_bitmap_structur(intptr_t(out), &file, &info);
  const auto* p = static_cast<const uint8_t*>(out);
  const Bytes copy(p, p + file.size);
  qe_free(out);
  return parse_bmp(copy);
}

std::optional<Image> from_24_bits(const Image& image, const DepthChoice& c) {
  for (int t : kTolerances)
    if (auto list = colour_list(image, c, t)) return indexed_from(image, *list, c, t);
  if (c.depth == 24 && !c.grey) return std::nullopt;
  return dithered(image, c.depth == 4 ? 4 : 8);
}

Image to_24_bits(const Image& image) {
  Image out = make_image(image.width, image.height, 24);
  out.x_pels = image.x_pels;
  out.y_pels = image.y_pels;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) out.set_colour(x, y, image.colour(x, y));
  return out;
}

}  // namespace

Analysis analyse(const Image& image) {
  Analysis a;
  a.depth = image.bits;
  bool seen[3][256] = {};
  bool used[256] = {};
  a.grey = true;
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const Rgb c = image.colour(x, y);
      if (image.bits == 8) used[image.index(x, y)] = true;
      seen[0][c.r] = seen[1][c.g] = seen[2][c.b] = true;
      a.grey = a.grey && c.r == c.g && c.g == c.b;
    }
  a.colours = image.bits == 4 ? 16 : image.bits == 8 ? int(std::count(used, used + 256, true)) : 0;
  if (image.bits == 4) {
    a.red_bits = a.green_bits = a.blue_bits = 2;
  } else {
    a.red_bits = bits_for(seen[0]);
    a.green_bits = bits_for(seen[1]);
    a.blue_bits = bits_for(seen[2]);
  }
  return a;
}

std::optional<Image> change_depth(const Image& image, const DepthChoice& choice) {
  std::optional<Image> out;
  if (image.bits == 24)
    out = from_24_bits(image, choice);
  else if (image.bits == 8 && (choice.depth == 24 && !choice.grey))
    out = to_24_bits(image);
  else if (image.bits == 8 && choice.grey)
    out = image;  // greying an 8-bit image keeps its depth
  if (!out) return std::nullopt;
  if (choice.grey && out->bits <= 8)
    for (int i = 0; i < out->table_entries(); i++) {
      const Rgb c = out->entry(i);
      const auto v = uint8_t((c.r + c.g + c.b) / 3);
      out->set_entry(i, {v, v, v});
    }
  compact_table(*out);
  return out;
}

std::optional<Image> resize(const Image& image, int width, int height) {
  if (width < 1 || height < 1 || width > kMaxCanvasSide || height > kMaxCanvasSide) return std::nullopt;
  Image out = make_image(width, height, image.bits);
  out.table = image.table;
  out.x_pels = image.x_pels;
  out.y_pels = image.y_pels;
  out.colours_used = image.colours_used;
  out.colours_important = image.colours_important;
  int brightest = 0;
  for (int i = 1; i < image.table_entries(); i++) {
    const Rgb a = image.entry(i), b = image.entry(brightest);
    if (a.r + a.g + a.b > b.r + b.g + b.b) brightest = i;
  }
  if (image.bits == 24)
    std::fill(out.pixels.begin(), out.pixels.end(), 255);
  else
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t(image.bits == 4 ? brightest * 17 : brightest));
  // Rows are stored bottom-up: the top rows of both are their last ones.
  const int rows = std::min(height, image.height);
  for (int r = 1; r <= rows; r++) {
    uint8_t* to = out.row(height - r);
    const uint8_t* from = image.row(image.height - r);
    const int columns = std::min(width, image.width);
    if (image.bits == 24) {
      std::memcpy(to, from, size_t(columns) * 3);
    } else {
      for (int x = 0; x < columns; x++) out.set_index(x, height - r, image.index(x, image.height - r));
    }
  }
  return out;
}

void lighten(Image& image) {
  for (int i = 0; i < image.table_entries(); i++) {
    const Rgb c = image.entry(i);
    auto up = [](int v) { return uint8_t(v + (255 - v) / 4); };
    image.set_entry(i, {up(c.r), up(c.g), up(c.b)});
  }
}

void invert(Image& image) {
  for (int i = 0; i < image.table_entries(); i++) {
    const Rgb c = image.entry(i);
    image.set_entry(i, {uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b)});
  }
}

Image picker_image() {
  constexpr int kSide = 16, kSteps = 6, kStep = 51;
  Image image = make_image(kSide, kSide, 8);
  for (int i = 0; i < kSteps * kSteps * kSteps; i++)
    image.set_entry(i, {uint8_t(i / 36 * kStep), uint8_t(i / 6 % 6 * kStep), uint8_t(i % 6 * kStep)});
  // Cell i is at column i % 16 of row i / 16 from the top; entry 216 stays black.
  for (int i = 0; i < kSide * kSide; i++) image.set_index(i % kSide, kSide - 1 - i / kSide, std::min(i, 216));
  return image;
}

Image palette_image(const Image& image) {
  constexpr int kSide = 16;
  Image grid = make_image(kSide, kSide, 8);
  const int entries = std::min(image.table_entries(), kSide * kSide);
  for (int i = 0; i < entries; i++) grid.set_entry(i, image.entry(i));
  // Cells past the table show entry 255, black unless the table has it.
  for (int i = 0; i < kSide * kSide; i++) grid.set_index(i % kSide, kSide - 1 - i / kSide, i < entries ? i : 255);
  return grid;
}

int palette_entry(const Image& image, int column, int row) {
  constexpr int kSide = 16;
  if (column < 0 || row < 0 || column >= kSide || row >= kSide) return -1;
  const int entry = row * kSide + column;
  return entry < image.table_entries() ? entry : -1;
}

namespace {

// Hue h of 0..191: red, yellow, green, cyan, blue, magenta, each 32 steps of 8.
Rgb hue(int h) {
  const uint8_t f = uint8_t(h % 32 * 8), down = uint8_t(255 - f);
  switch (h / 32) {
    case 0: return {255, f, 0};
    case 1: return {down, 255, 0};
    case 2: return {0, 255, f};
    case 3: return {0, down, 255};
    case 4: return {f, 0, 255};
    default: return {255, 0, down};
  }
}

uint8_t blend(uint8_t from, uint8_t to, int step, int steps) { return uint8_t(from + (to - from) * step / steps); }

}  // namespace

Image colour_wheel() {
  // The object holds 128 x 128 pixels at zoom 1: rays of 64 steps fit it, a
  // border of 768 rays would not.
  constexpr int kSide = 128, kCentre = 64, kSteps = 64, kHues = 192;
  constexpr uint8_t kGrey = 128;
  constexpr double kPi = 3.14159265358979323846;
  Image image = make_image(kSide, kSide, 24);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      const int dx = x - kCentre, dy = kCentre - y;  // y from the top, up positive
      // The right and bottom edges lie one pixel nearer the centre: they still reach the hue.
      const int step = std::min(kSteps, std::max(std::abs(dx), std::abs(dy)) * kSteps / (kCentre - 1));
      double angle = std::atan2(double(dy), double(dx));
      if (angle < 0) angle += 2 * kPi;
      const Rgb h = hue(int(angle / (2 * kPi) * kHues + 0.5) % kHues);
      const Rgb c{blend(kGrey, h.r, step, kSteps), blend(kGrey, h.g, step, kSteps), blend(kGrey, h.b, step, kSteps)};
      image.set_colour(x, kSide - 1 - y, c);
    }
  for (int y = kCentre - 1; y <= kCentre + 1; y++)
    for (int x = kCentre - 1; x <= kCentre + 1; x++) image.set_colour(x, kSide - 1 - y, {kGrey, kGrey, kGrey});
  return image;
}

long compressed_size(const Bytes& bmp) {
  const long size = long(bmp.size());
  if (size == 0) return 0;
  Bytes member(bmp.size());
  gzip_ctrl(GZIP_ALLOC, 9);
  long status = 0;
  long n = gzip_compress(&status, size, bmp.data(), size, member.data(), size);
  long total = n > 0 ? n : 0;
  while (n > 0 && !(status & GZIP_DONE) && total < size) {
    n = gzip_compress(&status, size, nullptr, 0, member.data() + total, size - total);
    if (n > 0) total += n;
  }
  gzip_ctrl(GZIP_FREE, -1);
  // A member that does not fit counts as the plain size.
  if (n < 0 || !(status & GZIP_DONE) || total <= 0) return size;
  return std::min(total, size);
}

}  // namespace qe::bitmap
