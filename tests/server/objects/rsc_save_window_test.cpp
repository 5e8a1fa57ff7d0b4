// Saving a resource whose windows are open: each window is written with the
// client area it has on the screen at that moment, also when the window was
// moved by the user and its tree did not follow; a closed window's
// rectangle is written as its client area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/forms/areas.h"
#include "server/objects/rsc_format.h"
#include "server/win32/window_proc.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

using platform::Rect;

constexpr uint32_t kHandleDragsWindow = 0x200;

struct Saved {
  int32_t x, y, w, h;
  uint32_t attr;
  bool operator==(const Saved&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Saved& s) {
  return os << "{" << s.x << ", " << s.y << ", " << s.w << ", " << s.h << ", attr 0x" << std::hex << s.attr << std::dec
            << "}";
}

class SaveOpenWindows : public FormOpen {
 protected:
  // The user moves the window on the screen by (dx, dy) screen pixels.
  void user_moves(int32_t window, int32_t dx, int32_t dy) {
    platform::Display& d = *screen_state().display;
    const Rect c = *d.client_rect(platform::WindowId(window));
    const Rect away = Rect::from_xywh(c.left + dx, c.top + dy, int32_t(c.width()), int32_t(c.height()));
    d.set_geometry(platform::WindowId(window), away);
    platform::Event e;
    e.type = platform::EventType::Configure;
    e.window = platform::WindowId(window);
    e.rect = away;
    e.by_user = true;
    window_proc().on_event(e);
  }
  // The window records of the saved .rsc file by tree number.
  std::vector<std::pair<int32_t, Saved>> saved_windows() {
    std::vector<std::pair<int32_t, Saved>> out;
    if (rs_save(dir_.file("form").c_str()) != 0) return out;
    const std::vector<uint8_t> f = read_file(dir_.file("form.rsc"));
    if (f.size() < 104) return out;
    auto word = [&](size_t at) {
      int32_t v;
      std::memcpy(&v, f.data() + at, 4);
      return v;
    };
    const int32_t records = word(0), format = word(13 * 4);
    const size_t first = rsc_header_size(format);
    for (int32_t i = 0; i < records && first + size_t(i + 1) * 80 <= f.size(); ++i) {
      const size_t at = first + size_t(i) * 80;
      int16_t typ, name;
      std::memcpy(&typ, f.data() + at, 2);
      std::memcpy(&name, f.data() + at + 2, 2);
      if (typ == QE_FIRSTOBJECT)
        out.push_back({name, {word(at + 16), word(at + 20), word(at + 24), word(at + 28), uint32_t(word(at + 8))}});
    }
    return out;
  }
  Saved saved_window(int32_t tree) {
    for (const auto& [n, s] : saved_windows())
      if (n == tree) return s;
    return {};
  }
  TempDir dir_;
};

TEST_F(SaveOpenWindows, AMovedWindowIsSavedWhereItIsNow) {
  struct Case {
    const char* what;
    uint32_t attr;
  };
  const Case cases[] = {
      {"frame of the platform", 0},
      {"frame drawn by the server", 0x800},
      {"drawn through its own buffer", 0x1000},
      {"own buffer and server frame", 0x1800},
  };
  for (const Case& c : cases) {
    const int32_t t = window_tree(100, 200, 300, 150);
    head(t)->attr |= c.attr;
    head(t)->handle |= kHandleDragsWindow;  // the user may move it
    const int32_t id = open(t);
    ASSERT_GT(id, 0) << c.what;
    user_moves(id, 40, 30);  // 30 pixels down the screen: y counts upwards
    EXPECT_EQ(saved_window(t), (Saved{140, 170, 300, 150, 0x20 | c.attr})) << c.what;
    // The tree holds it too: a later save, and the window, agree.
    EXPECT_EQ(head(t)->x, 140) << c.what;
    EXPECT_EQ(head(t)->y, 170) << c.what;
    EXPECT_EQ(saved_window(t), (Saved{140, 170, 300, 150, 0x20 | c.attr})) << c.what << ", saved again";
  }
}

TEST_F(SaveOpenWindows, AnUnmovedWindowAndClosedWindowsKeepTheirClientArea) {
  const int32_t open_tree = window_tree(100, 200, 300, 150);
  ASSERT_GT(open(open_tree), 0);
  // A closed window whose rectangle is its outer frame: its client area
  // lies inside, as the area calculation gives it.
  const int32_t outer = window_tree(50, 60, 200, 120);
  head(outer)->attr &= ~kAttrGeometryTaken;
  head(outer)->elements = 0x10;  // a caption
  area_rec a;
  ASSERT_EQ(calc_window_areas(head(outer), &a), 0);
  const QeRect inner = a.rect[kAreaClient];
  ASSERT_NE(inner.h, 120) << "the window must have a frame for this test";
  // A closed window whose rectangle is its client area already.
  const int32_t taken = window_tree(10, 20, 80, 40);

  const auto saved = saved_windows();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved_window(open_tree), (Saved{100, 200, 300, 150, 0x20}));
  EXPECT_EQ(saved_window(outer), (Saved{inner.x, inner.y, inner.w, inner.h, 0x20}));
  EXPECT_EQ(saved_window(taken), (Saved{10, 20, 80, 40, 0x20}));
}

}  // namespace
}  // namespace qe::test
