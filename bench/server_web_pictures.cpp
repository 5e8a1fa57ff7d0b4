// The web display's pictures and commands beside the codecs alone, in the
// same run: pictures per second of a 400 x 250 window taken from the memory
// display (capture, merging and PNG) and of the same pixels handed over
// (merging and PNG), beside qe_write_png of them; of a 1024 x 768 screen
// (capture and JPEG, and handed over) beside qe_write_jpeg; and commands per
// second to 10 ready browsers beside ws_send_frame of the same text to each.
//
//   bench_server_web_pictures [rounds]
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/images/bitmap.h"
#include "platform/gfx.h"
#include "server/render/server_palette.h"
#include "server/web/web_clients.h"
#include "server/web/web_display.h"
#include "server/web/web_pending.h"
#include "server/web/web_pictures.h"
#include "server/web/web_state.h"
#include "server/web/websocket.h"
#include "server/win32/display_open.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Browsers {
  std::vector<int> far;
  explicit Browsers(int n) {
    for (int i = 0; i < n; ++i) {
      int p[2];
      socketpair(AF_UNIX, SOCK_STREAM, 0, p);
      int big = 8 << 20;
      setsockopt(p[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
      qe::append_web_client(p[0], 0x0100007F).ready = 1;
      far.push_back(p[1]);
    }
  }
  void drain() {
    char b[65536];
    for (int fd : far)
      while (recv(fd, b, sizeof b, MSG_DONTWAIT) > 0) {
      }
  }
};

// A window's look: flat areas, a frame, a gradient along one axis, some text-like noise.
std::vector<uint8_t> window_pixels(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 4];
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const bool text = y > h / 3 && y < h / 3 + 12 && x > 20 && x < w - 20 && ((x * 7 + y * 3) % 5 == 0);
      uint8_t v = frame ? 40 : text ? 0 : uint8_t(200 + y % 40);
      q[0] = v, q[1] = v, q[2] = uint8_t(frame ? 40 : 210), q[3] = 255;
    }
  return p;
}

std::vector<uint8_t> photo_pixels(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
  uint32_t s = 12345;
  for (size_t i = 0; i < p.size(); i += 4) {
    s = s * 1103515245u + 12345u;
    p[i] = uint8_t(s >> 16), p[i + 1] = uint8_t(s >> 8), p[i + 2] = uint8_t((i / 4) % 251), p[i + 3] = 255;
  }
  return p;
}

double per_second(int rounds, Clock::duration d) {
  return rounds / std::chrono::duration<double>(d).count();
}

template <typename Step>
double rate(int rounds, Browsers& b, Step step) {
  auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    step();
    b.drain();
  }
  return per_second(rounds, Clock::now() - t0);
}

double codec_rate(int rounds, const std::vector<uint8_t>& px, int w, int h, bool jpeg) {
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<uint8_t*>(&px[size_t(h - 1 - y) * size_t(w) * 4]);
  image_buffer img{};
  img.width = w, img.height = h, img.bit_count = 32, img.top_down = 1;
  img.bytes_per_line = w * 4, img.image_size = w * h * 4, img.rows = rows.data(), img.pixels = rows[0];
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4 + 1000);
  auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i)
    (jpeg ? qe_write_jpeg : qe_write_png)(out.data(), long(out.size()), &img, 0x8000);
  return per_second(rounds, Clock::now() - t0);
}

// A window at the display's bottom left showing `px` (rows bottom-up), as
// the capture finds it.
bool show_on_screen(const std::vector<uint8_t>& px, int w, int h) {
  const qe::platform::WindowId id = qe::OpenWindow(0, 0, w, h, 0, qe::kModeNormal, nullptr, 0);
  if (qe::select_window_dc(id) != 1) return false;
  qe::platform::Canvas* canvas = qe::current_canvas();
  qe::platform::Dib dib;
  dib.width = w, dib.height = h, dib.bit_count = 32;
  return canvas && canvas->put_dib({0, 0}, dib, px.data(), px.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const char* args[] = {"Sarvint9", "-ram", "-vga=1024x768x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return 1;
  qe::web_state().display_on = qe::web_state().clients_present = true;
  Browsers one(1);
  std::vector<uint8_t> win = window_pixels(400, 250);
  if (!show_on_screen(win, 400, 250)) return 1;
  const double capture_rate = rate(rounds, one, [&] { (void)qe::httpd_capture_area({2, 0, 0, 400, 250}, 2, 0); });
  qe::Picture p;
  p.pixels = win.data(), p.width = 400, p.height = 250, p.bytes_per_row = 400 * 4;
  const double window_rate = rate(rounds, one, [&] { qe::write_picture(p, 2, 1); });
  const double png_rate = codec_rate(rounds, win, 400, 250, false);
  std::printf("400x250 window: %.1f pictures/s taken (capture, merging, PNG, frame), %.1f/s handed over; "
              "qe_write_png alone %.1f/s\n",
              capture_rate, window_rate, png_rate);

  std::vector<uint8_t> screen = photo_pixels(1024, 768);
  if (!show_on_screen(screen, 1024, 768)) return 1;
  const int big = std::max(1, rounds / 5);
  const double screen_capture_rate =
      rate(big, one, [&] { (void)qe::httpd_capture_area({2, 0, 0, 1024, 768}, qe::kPictureNoObject, 0); });
  qe::Picture s;
  s.pixels = screen.data(), s.width = 1024, s.height = 768, s.bytes_per_row = 1024 * 4;
  const double screen_rate = rate(big, one, [&] { qe::write_picture(s, qe::kPictureNoObject, 1); });
  const double jpeg_rate = codec_rate(big, screen, 1024, 768, true);
  std::printf("1024x768 screen: %.1f pictures/s taken (capture, JPEG, frame), %.1f/s handed over; "
              "qe_write_jpeg alone %.1f/s\n",
              screen_capture_rate, screen_rate, jpeg_rate);

  qe::web_clients().clear();
  Browsers ten(10);
  qe::display_event e;
  e.code = 23;
  e.x = 10, e.y = 20;
  const int commands = rounds * 200;
  const double command_rate = rate(commands, ten, [&] {
    std::string t;
    qe::httpd_send_command(e, nullptr, 3, 0, 5, &t);
  });
  const std::string text = "<cmd=\"1\" A=\"move\" N=\"W3+00005\" L=\"10\" T=\"20\"/>";
  const double frame_rate = rate(commands, ten, [&] {
    for (const qe::WebClient& c : qe::web_clients()) {
      qe::current_connection() = c.fd;
      qe::ws_send_frame(qe::kWsText, text.data(), text.size());
    }
    qe::current_connection() = -1;
  });
  std::printf("commands to 10 ready browsers: %.0f/s; ws_send_frame of the same text to each %.0f/s\n", command_rate,
              frame_rate);
  qe::close_display();
  return 0;
}
