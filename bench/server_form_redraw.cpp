// A full redraw of a 200-object form (texts, buttons, boxes in an 1880 x 1000
// window) by a real Sarvint9 on a 1920 x 1080 x 32 display in memory: the
// client's qe_diff_draw of the whole form plus one answered call (the
// screen-size query, command 62). Beside it in the same run: an Xlib client
// drawing the same 200 rectangles, outlines and strings on an Xvfb the bench
// starts (1920 x 1080 x 24) ending with XSync, and one memcpy of a screen
// (1920 x 1080 x 4 bytes). Medians per round, ratios against both; the
// server's and Xvfb's processor time per redraw (first field of
// /proc/<pid>/schedstat); the server's resident size after the first 10
// redraws and after all of them.
//
//   bench_server_form_redraw [redraws, default 1000] [picture.bmp or -] [own-buffer]
//
// With a picture path the server's screen copy after the first redraw is
// written there, to see what was drawn. With own-buffer the window is drawn
// through a surface of its own (attribute 0x1000), which each redraw renews. The server's display in memory
// composes its screen when the screen is read, so the redraws themselves
// leave the window's pixels in its store, as Xvfb leaves them in its screen.
//
// The X11 header is included here only: the bench measures X11 itself.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/cmdline.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/api_area.h"
#include "library/transport/transport.h"
#include "bench/private_bench.h"
#include "tools/demo/private_session.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kWarmUp = 10;
constexpr int kObjects = 200;
constexpr int kColumns = 10;
constexpr int kWindowW = 1880, kWindowH = 1000;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int32_t kGetScreenSize = 62;
constexpr uint32_t kSelectable = 0x1;
constexpr uint32_t kAttrTransparent = 0x1000;
constexpr uint32_t kAttrOwnBuffer = 0x1000;  // on the window object
constexpr uint8_t kNoFrame = 1, kSunkenFrame = 12, kFontInterface = 48;
constexpr uint8_t kWhite = 15, kPanelGrey = 35, kDarkBlue = 70;

enum Kind { kText, kButton, kBox };

// One object's cell in the grid: its rectangle from the window's top left.
struct Cell {
  int x, top, w, h;
  Kind kind;
};

Cell cell(int i) {
  const int cw = kWindowW / kColumns, ch = kWindowH / (kObjects / kColumns);
  return {i % kColumns * cw + 4, i / kColumns * ch + 4, cw - 8, ch - 8, Kind(i % 3)};
}

std::string label(int i) { return "Object " + std::to_string(i) + " value " + std::to_string(i * 37 % 1000); }

double us_since(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Processor time a process has had, in ns (first field of its schedstat).
long long cpu_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// Resident size of a process in KiB (VmRSS), -1 when unreadable.
long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Xvfb of one 1920 x 1080 x 24 screen on a display number it picks itself
// (-displayfd); its pid and the display's name, or -1.
pid_t start_xvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string size = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", size};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (pid > 0 && poll(&p, 1, 10000) == 1) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.empty()) *display = ":" + number;
  return pid;
}

// ---------------------------------------------------------------------------
// The form through the library.

bool describe(int tree, int object, const Cell& c) {
  qe::Object d{};
  if (qe_get_obj_desc(tree, object, &d) < 0) return false;
  d.x = c.x;
  d.y = -(c.top + c.h);
  d.width = c.w;
  d.height = c.h;
  d.font_type = kFontInterface;
  d.font_height = 13;
  d.attr &= ~kAttrTransparent;
  switch (c.kind) {
    case kText:
      d.design = kNoFrame;
      d.color = kPanelGrey;
      d.font_fcolor = kDarkBlue;
      break;
    case kButton:
      d.handle |= kSelectable;
      d.design = 0;
      break;
    case kBox:
      d.design = kSunkenFrame;
      d.color = kWhite;
      break;
  }
  return qe_set_obj_desc(tree, object, &d) >= 0;
}

// The window tree with its 200 objects, drawn; its number, or -1.
int build_form(bool own_buffer) {
  if (qe_rs_creatA("redraw_bench") < 0) return -1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0) return -1;
  qe::Object w{};
  if (qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  w.x = (kScreenW - kWindowW) / 2;
  w.y = (kScreenH - kWindowH) / 2;
  w.width = kWindowW;
  w.height = kWindowH;
  w.elements = 0;
  w.color = kPanelGrey;
  if (own_buffer) w.attr |= kAttrOwnBuffer;
  if (qe_set_obj_desc(tree, -1, &w) < 0) return -1;
  for (int i = 0; i < kObjects; ++i) {
    const Cell c = cell(i);
    const int type = c.kind == kButton ? 2 : 1;
    if (qe_obj_insert(tree, type, 0, i, 0, -1, -1) != i || !describe(tree, i, c)) return -1;
    if (qe_set_text_unformatedA(tree, i, label(i).c_str(), -1) < 0) return -1;
  }
  return qe_form_draw(tree) > 0 ? tree : -1;
}

int32_t get_screen_size() {
  return _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)});
}

// ---------------------------------------------------------------------------
// The same picture through Xlib.

struct XForm {
  Display* x = nullptr;
  Window window = 0;
  GC gc = nullptr;
  unsigned long face[3]{}, ink = 0, outline = 0;

  bool open(const std::string& name) {
    x = XOpenDisplay(name.c_str());
    if (!x) return false;
    const int s = DefaultScreen(x);
    window = XCreateSimpleWindow(x, RootWindow(x, s), (kScreenW - kWindowW) / 2, (kScreenH - kWindowH) / 2,
                                 kWindowW, kWindowH, 0, BlackPixel(x, s), 0xbfbfbf);
    XMapWindow(x, window);
    gc = XCreateGC(x, window, 0, nullptr);
    face[kText] = 0xbfbfbf, face[kButton] = 0xd4d0c8, face[kBox] = 0xffffff;
    ink = 0x000080, outline = 0x404040;
    XSync(x, False);
    return true;
  }
  void draw() {
    for (int i = 0; i < kObjects; ++i) {
      const Cell c = cell(i);
      XSetForeground(x, gc, face[c.kind]);
      XFillRectangle(x, window, gc, c.x, c.top, unsigned(c.w), unsigned(c.h));
      XSetForeground(x, gc, outline);
      XDrawRectangle(x, window, gc, c.x, c.top, unsigned(c.w - 1), unsigned(c.h - 1));
      XSetForeground(x, gc, ink);
      const std::string text = label(i);
      XDrawString(x, window, gc, c.x + 6, c.top + c.h / 2 + 5, text.c_str(), int(text.size()));
    }
    XSync(x, False);
  }
  void close() {
    if (!x) return;
    XFreeGC(x, gc);
    XCloseDisplay(x);
    x = nullptr;
  }
};

// ---------------------------------------------------------------------------

struct Round {
  double ours = 0, xlib = 0, copy = 0;
};

int run(qe::demo::PrivateSession& session, int redraws, const char* picture, bool own_buffer) {
  std::string x_display;
  const pid_t xvfb = start_xvfb(&x_display);
  if (xvfb > 0) session.adopt(xvfb);
  XForm xf;
  if (x_display.empty() || !xf.open(x_display)) {
    std::fprintf(stderr, "form_redraw: no X display to compare with\n");
    return 1;
  }
  const std::string vga = "-vga=" + std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x32";
  if (!session.start_server({"-noinfo", vga})) {
    std::fprintf(stderr, "form_redraw: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  char* argv[QE_MAX_ARGS];
  int argc = cmdToArgv("", argv);
  if (qe_init_appl(argc, argv) < 1) return 1;
  task_entry* table = qe_get_task_table();
  const pid_t server = table ? table[0].pid : -1;
  const int tree = build_form(own_buffer);
  if (tree < 0 || server <= 0) {
    std::fprintf(stderr, "form_redraw: the form could not be built\n");
    return 1;
  }
  auto redraw = [tree] {
    (void)qe_diff_draw(tree);
    (void)get_screen_size();
  };
  std::vector<char> screen(size_t(kScreenW) * kScreenH * 4, 1), copy(screen.size());

  for (int i = 0; i < kWarmUp; ++i) redraw(), xf.draw();
  if (picture && qe_hardcopyA(0, 0, kScreenW, kScreenH, 24, picture) != 0)
    std::fprintf(stderr, "form_redraw: can't write the picture %s\n", picture);
  const long rss_first = rss_kib(server);
  const int per_round = std::max(1, (redraws - kWarmUp) / kRounds);
  std::vector<Round> rounds;
  long long our_cpu = 0, their_cpu = 0;
  // Rounds take turns, so that both sides see the same machine.
  for (int r = 0; r < kRounds; ++r) {
    std::vector<double> ours, xlib, copies;
    long long c0 = cpu_ns(server);
    for (int i = 0; i < per_round; ++i) {
      const auto t0 = Clock::now();
      redraw();
      ours.push_back(us_since(t0));
    }
    our_cpu += cpu_ns(server) - c0;
    c0 = cpu_ns(xvfb);
    for (int i = 0; i < per_round; ++i) {
      const auto t0 = Clock::now();
      xf.draw();
      xlib.push_back(us_since(t0));
    }
    their_cpu += cpu_ns(xvfb) - c0;
    for (int i = 0; i < per_round; ++i) {
      screen[size_t(i) * 4096 % screen.size()] ^= 1;
      const auto t0 = Clock::now();
      std::memcpy(copy.data(), screen.data(), screen.size());
      copies.push_back(us_since(t0));
      if (copy[size_t(i) % copy.size()] == 7) std::putchar(' ');  // the copy is used
    }
    rounds.push_back({median(ours), median(xlib), median(copies)});
  }
  const long rss_last = rss_kib(server);
  const int total = kWarmUp + kRounds * per_round;
  qe_deinit_appl();
  xf.close();

  std::printf("form_redraw: %d objects in %d x %d%s on %dx%dx32 in memory; %d rounds of %d redraws each side\n",
              kObjects, kWindowW, kWindowH, own_buffer ? " (own buffer)" : "", kScreenW, kScreenH, kRounds,
              per_round);
  std::printf("  round   redraw us   Xlib+XSync us   memcpy us   / Xlib   / memcpy\n");
  std::vector<double> ours, xlib, copies, by_x, by_copy;
  for (size_t r = 0; r < rounds.size(); ++r) {
    const Round& o = rounds[r];
    std::printf("  %5zu   %9.0f   %13.0f   %9.0f   %6.2f   %8.2f\n", r + 1, o.ours, o.xlib, o.copy, o.ours / o.xlib,
                o.ours / o.copy);
    ours.push_back(o.ours), xlib.push_back(o.xlib), copies.push_back(o.copy);
    by_x.push_back(o.ours / o.xlib), by_copy.push_back(o.ours / o.copy);
  }
  auto spread = [](const std::vector<double>& v) {
    return std::to_string(*std::min_element(v.begin(), v.end())).substr(0, 4) + ".." +
           std::to_string(*std::max_element(v.begin(), v.end())).substr(0, 4);
  };
  std::printf("  median  %9.0f   %13.0f   %9.0f   %6.2f   %8.2f   (ratios %s, %s)\n", median(ours), median(xlib),
              median(copies), median(by_x), median(by_copy), spread(by_x).c_str(), spread(by_copy).c_str());
  const double n = double(kRounds) * per_round;
  std::printf("  processor time per redraw: Sarvint9 %.0f us, Xvfb %.0f us (ratio %.2f)\n", double(our_cpu) / n / 1000,
              double(their_cpu) / n / 1000, their_cpu > 0 ? double(our_cpu) / double(their_cpu) : 0);
  std::printf("  Sarvint9 resident: %ld KiB after %d redraws, %ld KiB after %d (%+ld KiB, %+.2f KiB per redraw)\n",
              rss_first, kWarmUp, rss_last, total, rss_last - rss_first,
              double(rss_last - rss_first) / (total - kWarmUp));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  unsetenv("DISPLAY");  // the server draws in memory; the bench's Xvfb is named directly
  const int redraws = qe::bench::count_argument(argc, argv, kWarmUp + kRounds, 1000);
  return qe::bench::run_private([&](qe::demo::PrivateSession& session) {
    const char* picture = argc >= 3 && std::strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
    return run(session, redraws, picture, argc >= 4 && std::strcmp(argv[3], "own-buffer") == 0);
  });
}
