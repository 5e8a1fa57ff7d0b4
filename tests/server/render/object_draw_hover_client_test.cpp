// Two clients, each with a button in a resource of its own, on the display in
// memory: the pointer moves from one button to the other and back, and each
// button keeps its own text through the highlight's redraws, as the server's
// screen copy shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/input.h"
#include "server/core/pointer_hover.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/server/win32/fon_file.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int32_t kProbe = kProbeCommand;
constexpr int32_t kInk = 12, kFace = 7, kHoverFace = 14, kWindowColour = 35;
enum ProbeQuestion : int32_t {
  kSetWindow = 0,  // tree arg[1]: 160 x 100 at (arg[2], 300)
  kPlaceButton,    // button arg[2] of tree arg[1]: at (10, -30), 60 x 20, text arg[3] (0 "Il", 1 "WWWWWW")
  kClientOrigin,   // window arg[1]: its client area's x | y << 16 (server coordinates)
  kClientSize,     // window arg[1]: width | height << 16
  kPointAt,        // the pointer to client point (arg[2], arg[3] down from the top) of window arg[1]
  kHoveredWindow,  // the window of the highlighted object, 0 none
  kTopWindow,
  kStackSize,
  kRgb,            // palette colour arg[1] as red << 16 | green << 8 | blue
};

const qe::QeRect* client_area(int32_t window) {
  const qe::window_rec* w = qe::find_window_by_handle(window);
  const auto* a = w ? static_cast<const qe::area_rec*>(w->area_record) : nullptr;
  return a ? &a->rect[qe::kAreaClient] : nullptr;
}

// A selectable button in the ink colour on its face, highlighted with
// another face under the pointer.
int32_t place_button(qe::obj_rec* o, int32_t text) {
  using namespace qe;
  o->x = 10, o->y = -30, o->width = 60, o->height = 20, o->design = 0;
  o->handle |= QE_SELECTABLE;
  o->font_height = 12, o->font_type = 0;  // the design's font
  o->color = kFace;
  o->font_fcolor = kInk;
  o->attr = 0x800000;  // state colours: normal and mouse-over faces, the ink for both
  uint8_t states[16];
  std::memset(states, 0xFF, sizeof states);
  states[0] = kFace, states[1] = kInk, states[4] = kHoverFace, states[5] = kInk;
  std::memcpy(&o->v_length, states, sizeof states);
  set_obj_text(o, text ? u"WWWWWW" : u"Il");
  return 0;
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kSetWindow: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->x = head->design_rect[0] = call.arg[2];
      head->y = head->design_rect[1] = 300;
      head->width = head->design_rect[2] = 160;
      head->height = head->design_rect[3] = 100;
      head->color = kWindowColour;
      return 0;
    }
    case kPlaceButton: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      return o ? place_button(o, call.arg[3]) : -1;
    }
    case kClientOrigin: {
      const QeRect* r = client_area(call.arg[1]);
      return r ? r->x | r->y << 16 : -1;
    }
    case kClientSize: {
      const QeRect* r = client_area(call.arg[1]);
      return r ? r->w | r->h << 16 : -1;
    }
    case kPointAt: {
      ScreenState& s = screen_state();
      const auto client = s.display ? s.display->client_rect(platform::WindowId(call.arg[1])) : std::nullopt;
      if (!client) return -1;
      platform::Injector in(*s.display);
      return in.move({client->left + int32_t(call.arg[2]), client->top + int32_t(call.arg[3])}) ? 0 : -1;
    }
    case kHoveredWindow: {
      const obj_rec* o = mouse_over_object();
      const window_rec* w = o ? find_window_of_obj(o) : nullptr;
      return w ? w->window : 0;
    }
    case kTopWindow:
      return window_stack().empty() ? 0 : window_stack().back().window;
    case kStackSize:
      return int32_t(window_stack().size());
    case kRgb:
      return int32_t(palette_entry(call.arg[1]) & 0xFFFFFF);
  }
  return -1;
}

// The server polls its input as a real one does: the pointer moves the highlight.
QE_CHILD(hover_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

constexpr int32_t kButton = 7;

// The window of a one-button form in a new resource `name`, at x; 0 on failure.
int32_t open_button_window(const char* name, int32_t x, int32_t text) {
  if (qe_rs_creatA(name) < 0) return 0;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  if (tree < 0 || ask(kSetWindow, tree, x) != 0) return 0;
  if (qe_obj_insert(tree, 2, 0, kButton, 0, -1, -1) != kButton || ask(kPlaceButton, tree, kButton, text) != 0)
    return 0;
  const int window = qe_form_draw(tree);
  return window > 0 ? window : 0;
}

// The second client: its own resource and window, until the test kills it.
QE_CHILD(second_button_client) {
  static char name[] = "secondclient";
  char* args[] = {name, nullptr};
  if (qe_init_appl(1, args) < 1) return 2;
  if (!open_button_window("second", 300, 1)) return 3;
  pause();
  return 0;
}

class HoverAcrossClients : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("hac", "hover_server", "firstclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
  }
  void TearDown() override {
    if (second_ > 0) {
      kill(second_, SIGKILL);
      (void)wait_child(second_, 2000);
    }
    stop_session();
  }
  // Pixels of the ink colour in the window's client area, from the server's screen copy.
  int32_t ink(int32_t window) {
    const int32_t origin = ask(kClientOrigin, window), size = ask(kClientSize, window);
    if (origin < 0 || size <= 0) return -1;
    const std::string path = dir_.file("copy.bmp");
    if (qe_hardcopyA(origin & 0xFFFF, origin >> 16, size & 0xFFFF, size >> 16, 24, path.c_str()) != 0) return -1;
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (b.size() < 54 || b[28] != 24) return -1;
    auto u32 = [&](size_t at) { return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    const int32_t offset = u32(10), w = u32(18), h = u32(22);
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    if (b.size() < size_t(offset) + stride * size_t(h)) return -1;
    const int32_t rgb = ask(kRgb, kInk);
    int32_t n = 0;
    for (int32_t row = 0; row < h; ++row)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = &b[size_t(offset) + stride * size_t(row) + size_t(x) * 3];
        n += (p[2] << 16 | p[1] << 8 | p[0]) == rgb;
      }
    return n;
  }
  // Moves the pointer onto the button of `window` and waits until the
  // highlight has followed it.
  ::testing::AssertionResult hover(int32_t window) {
    if (ask(kPointAt, window, 40, 20) != 0) return ::testing::AssertionFailure() << "no pointer";
    for (int k = 0; k < 1000; ++k) {
      if (ask(kHoveredWindow) == window) return ::testing::AssertionSuccess();
      usleep(10000);
    }
    return ::testing::AssertionFailure() << "the highlight did not reach window " << window;
  }

  pid_t second_ = -1;
  TempDir dir_;
};

TEST_F(HoverAcrossClients, EachButtonKeepsItsOwnTextThroughTheHighlight) {
  const int32_t first = open_button_window("first", 20, 0);
  ASSERT_GT(first, 0);
  const int32_t stack = ask(kStackSize);
  second_ = spawn_child("second_button_client");
  ASSERT_GT(second_, 0);
  for (int k = 0; k < 500 && ask(kStackSize) != stack + 1; ++k) usleep(10000);
  ASSERT_EQ(ask(kStackSize), stack + 1);
  const int32_t second = ask(kTopWindow);
  ASSERT_GT(second, 0);
  ASSERT_NE(second, first);

  const int32_t first_alone = ink(first), second_alone = ink(second);
  ASSERT_GT(first_alone, 0);
  ASSERT_GT(second_alone, first_alone);  // the texts tell the buttons apart

  ASSERT_TRUE(hover(first));
  ASSERT_TRUE(hover(second));
  EXPECT_EQ(ink(first), first_alone);
  ASSERT_TRUE(hover(first));
  EXPECT_EQ(ink(second), second_alone);
  EXPECT_EQ(ink(first), first_alone);
}

}  // namespace
