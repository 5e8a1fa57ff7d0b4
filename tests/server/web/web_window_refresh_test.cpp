// Windows whose size changes are refreshed in the browsers; the refresh at
// the end of an interactive resize says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/forms/frame_events.h"
#include "server/forms/move_box.h"
#include "server/forms/window_records.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/web/display_support.h"

namespace qe {
namespace {

class WebWindowRefresh : public test::FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    web_ = std::make_unique<test::WebDisplayState>();
    screen_state().width_1 = 799;
    screen_state().height_1 = 599;
    browser_ = std::make_unique<test::PeerBrowser>();
  }
  void TearDown() override {
    browser_.reset();
    web_.reset();
    new_window_rect = {};
    FormOpen::TearDown();
  }
  // The window refreshes sent since the last call.
  std::vector<std::string> refreshes(int32_t window) {
    std::vector<std::string> out;
    const std::string head = "refresh\" N=\"W" + std::to_string(window) + "\" ";
    for (const std::string& c : browser_->commands())
      if (c.rfind(head, 0) == 0) out.push_back(c);
    return out;
  }
  std::unique_ptr<test::WebDisplayState> web_;
  std::unique_ptr<test::PeerBrowser> browser_;
};

TEST_F(WebWindowRefresh, TheEndOfAnInteractiveResizeIsMarked) {
  const int32_t window = open(window_tree(100, 100, 200, 100));
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  ASSERT_NE(w, nullptr);
  (void)refreshes(window);
  new_window_rect = {w->x, w->y - 40, w->w + 60, w->h + 40};
  ASSERT_EQ(apply_window_resize(w, nullptr), 0);
  const std::vector<std::string> got = refreshes(window);
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got.back().find(" F=\"128\""), std::string::npos) << got.back();
  // Its area is the new size.
  w = record(window);
  EXPECT_NE(got.back().find("," + std::to_string(w->w) + "," + std::to_string(w->h) + "\""), std::string::npos)
      << got.back();
}

TEST_F(WebWindowRefresh, AWindowRecordBroughtToItsSizeIsRefreshed) {
  const int32_t tree = window_tree(100, 100, 200, 100);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  ASSERT_EQ(update_window_geometry(head(tree)), 0);
  (void)refreshes(window);
  // Unchanged: nothing to tell.
  ASSERT_EQ(update_window_geometry(head(tree)), 0);
  const std::vector<std::string> none = refreshes(window);
  EXPECT_TRUE(none.empty()) << none[0];
  // A record whose size went stale takes the window's again.
  window_rec* w = record(window);
  const int32_t width = w->w;
  w->w -= 10;
  ASSERT_EQ(update_window_geometry(head(tree)), 0);
  EXPECT_EQ(record(window)->w, width);
  const std::vector<std::string> got = refreshes(window);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find(" F=\"128\""), std::string::npos) << got[0];
}

}  // namespace
}  // namespace qe
