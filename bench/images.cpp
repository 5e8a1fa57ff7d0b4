// Decode and encode speed of BMP, PNG and JPEG at 1920 x 1080, in Mpixel/s, on
// a synthetic panel screen (gradients, flat windows, buttons, one noisy photo).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "library/images/bitmap_internal.h"
#include "library/core/heap.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::vector<uint8_t> screen_bmp() {
  size_t size = 0;
  uint8_t* bmp = qe::image::new_bmp(kWidth, kHeight, 24, false, 0, &size);
  std::vector<uint8_t> out(bmp, bmp + size);
  qe_free(bmp);
  std::mt19937 rng(7);
  const size_t line = size_t(qe_calculate_bytesperline(kWidth, 24));
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      uint8_t* p = out.data() + 54 + size_t(y) * line + 3 * size_t(x);
      uint8_t b = uint8_t(64 + y / 8), g = uint8_t(48 + y / 10), r = 32;
      if (x > 100 && x < 1000 && y > 100 && y < 700) b = g = r = 0xF0;                 // window
      if (x > 120 && x < 980 && y > 660 && y < 690) b = 0xA0, g = uint8_t(x / 8), r = 0;  // title bar
      if (x > 1100 && x < 1700 && y > 200 && y < 600) {                              // photo
        b = uint8_t(rng()), g = uint8_t(b + (x & 31)), r = uint8_t(y);
      }
      if ((x / 40 + y / 24) % 7 == 0 && y < 80) b = g = r = 0xC0;  // buttons
      p[0] = b, p[1] = g, p[2] = r;
    }
  return out;
}

const std::vector<uint8_t>& bmp() {
  static const std::vector<uint8_t> data = screen_bmp();
  return data;
}

const std::vector<uint8_t>& encoded(bool png) {
  static std::vector<uint8_t> cache[2];
  auto& c = cache[png ? 1 : 0];
  if (c.empty()) {
    long size = 0;
    void* out = png ? qe_convert_bmp_to_png(bmp().data(), long(bmp().size()), &size, 0)
                    : qe_convert_bmp_to_jpeg(bmp().data(), long(bmp().size()), &size, 90);
    c.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
    qe_free(out);
  }
  return c;
}

void rate(benchmark::State& state, size_t bytes) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["bytes"] = double(bytes);
}

// BMP "decode": the checked view and a top-down copy of every row, as a codec gives it.
void BM_BmpDecode(benchmark::State& state) {
  std::vector<uint8_t> pixels(size_t(kWidth) * 3 * kHeight);
  for (auto _ : state) {
    auto view = qe::image::parse_bmp(bmp());
    for (int y = 0; y < kHeight; y++)
      std::memcpy(pixels.data() + size_t(y) * kWidth * 3, view->shown_line(y), size_t(kWidth) * 3);
    benchmark::DoNotOptimize(pixels.data());
  }
  rate(state, bmp().size());
}

void BM_BmpEncode(benchmark::State& state) {
  auto view = qe::image::parse_bmp(bmp());
  image_buffer image;
  std::vector<uint8_t*> rows;
  std::vector<uint8_t> palette;
  (void)qe::image::image_from_bmp(*view, image, rows, palette);
  for (auto _ : state) {
    size_t size = 0;
    uint8_t* out = qe::image::bmp_from_image(image, &size);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, bmp().size());
}

void BM_PngDecode(benchmark::State& state) {
  const auto& png = encoded(true);
  for (auto _ : state) {
    long size = 0;
    void* out = qe_convert_png_to_bmp(png.data(), long(png.size()), &size, 0);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, png.size());
}

void BM_PngEncode(benchmark::State& state) {
  for (auto _ : state) {
    long size = 0;
    void* out = qe_convert_bmp_to_png(bmp().data(), long(bmp().size()), &size, 0);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, encoded(true).size());
}

void BM_JpegDecode(benchmark::State& state) {
  const auto& jpeg = encoded(false);
  for (auto _ : state) {
    long size = 0;
    void* out = qe_convert_jpeg_to_bmp(jpeg.data(), long(jpeg.size()), &size, 0);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, jpeg.size());
}

void BM_JpegEncode(benchmark::State& state) {
  for (auto _ : state) {
    long size = 0;
    void* out = qe_convert_bmp_to_jpeg(bmp().data(), long(bmp().size()), &size, 90);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, encoded(false).size());
}

void BM_Dither(benchmark::State& state) {
  auto view = qe::image::parse_bmp(bmp());
  for (auto _ : state) {
    size_t size = 0;
    uint8_t* out = qe::image::dither(*view, 8, qe::image::default_palette(), qe::image::kDefaultPaletteCount, &size);
    benchmark::DoNotOptimize(out);
    qe_free(out);
  }
  rate(state, 0);
}

BENCHMARK(BM_BmpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dither)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
