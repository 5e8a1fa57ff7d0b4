// A window full of bitmap text: 24 lines of 80 characters in "DeReded12" onto
// an 800 x 600 window of the display in memory, screen updated each frame
// (frames per second), the face read from its .qef file beside the same face
// from FONTS/Sarvint9.fon. The installation is $SARVINT9, else the build
// folder above bin/.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "library/files/files.h"
#include "server/render/server_palette.h"
#include "server/text/font_cache.h"
#include "server/vector/glyph_strings.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"
#include "server/win32/windows.h"

namespace {

using namespace qe;

const std::u16string kLine80 =
    u"Pump 3 pressure 4.75 bar, flow 120 l/min; valve V12 open, tank level 83 % (ok).";

int refuse_qef(const char* path, int mode) {
  const std::string p = path;
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".qef") == 0) {
    errno = ENOENT;
    return -1;
  }
  return qe_openA(path, mode);
}

void use_installation() {
  if (std::getenv("SARVINT9")) return;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  std::string dir(exe, size_t(n));
  dir.resize(dir.rfind('/'));
  setenv("SARVINT9", dir.substr(0, dir.rfind('/')).c_str(), 1);
}

void window_text(benchmark::State& state, bool from_qef) {
  use_installation();
  const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
  if (open_display(3, const_cast<char**>(argv)) != 0) return state.SkipWithError("no display");
  const platform::WindowId window = OpenWindow(0, 0, 800, 600, 0, kModeNormal, nullptr, 0);
  select_window_dc(window);
  clear_font_cache_for_tests();
  set_font_opener(from_qef ? nullptr : refuse_qef);
  set_font(12, 0);
  const font_entry* e = font_state().entry;
  if (!e || (e->bitmap != nullptr) != from_qef) {
    close_display();
    return state.SkipWithError(from_qef ? "DeReded12.qef is not installed" : "Sarvint9.fon is not installed");
  }
  font_state().text_colour = 0;
  text_background_colour = -1;
  const int32_t area[4] = {0, 0, 800, 600};
  for (auto _ : state) {
    fill_brush().color = int32_t(0xFFFFFF00u);
    fill_rect(area);
    for (int line = 0; line < 24; ++line) draw_glyph_string(4, 580 - 24 * line, kLine80.c_str());
    screen_state().display->flush();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  clear_font_cache_for_tests();
  set_font_opener(nullptr);
  close_display();
}

void BM_WindowTextFromQef(benchmark::State& state) { window_text(state, true); }
void BM_WindowTextFromFon(benchmark::State& state) { window_text(state, false); }
BENCHMARK(BM_WindowTextFromQef)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowTextFromFon)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
