// Desktop icons shared by name between two installs of a real client, and
// notification icons of a real client on an Xvfb with a small tray of the
// test's own: an install docks one icon, presses through xdotool reach the
// installing task as events, a free undocks it, and without a tray the
// install fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/window_stack.h"
#include "server/render/icon_records.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/images/icon.h"
// X's headers come last: they define macros with common names.
#include "tests/platform/tray_manager.h"

using namespace qe::test;

namespace {

enum Question : int32_t { kReady = 0, kSlotTask, kIconWindows };

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kReady: return 0;
    case kSlotTask: {
      const auto& slots = qe::tray_icon_slots();
      return size_t(call.arg[1]) < slots.size() ? int32_t(slots[size_t(call.arg[1])]) : -1;
    }
    case kIconWindows: {
      int32_t n = 0;
      for (const qe::window_rec& w : qe::window_stack()) n += w.icon_kind != 0 && w.window > 0;
      return n;
    }
  }
  return -1;
}

QE_CHILD(tray_icon_server) { run_probe_server(probe); }

class TrayIconsClient : public XProbeClient {
 protected:
  void SetUp() override {
    start("tic", "tray_icon_server", "trayclient", "trayrsc", kReady);
    if (IsSkipped() || HasFatalFailure()) return;
    qe::init_empty_icon(icon_);
  }
  void TearDown() override {
    XProbeClient::TearDown();
    tray_.reset();
  }
  int32_t install(const char* tip) {
    return qe_install_iconA(intptr_t("tray"), QE_ICON_FROM_DATA, 6, -1, -1, icon_, 0, 0, intptr_t(tip), 0);
  }
  // The button keys of the events -950 that come within `ms`.
  static std::vector<int32_t> slot_zero_keys(int ms) {
    std::vector<int32_t> keys;
    for (const Qe_event& e : drain(ms))
      if (e.object == -950) keys.push_back(e.button);
    return keys;
  }
  uint8_t icon_[qe::kIconBufferBytes]{};
  std::unique_ptr<TrayManager> tray_;
};

TEST_F(TrayIconsClient, TwoInstallsOfOneNameShareOneWindowUntilBothAreFreed) {
  const int32_t first = qe_install_iconA(intptr_t("a/b/disk.ico"), QE_ICON_FROM_DATA, 4, -1, -1, icon_, 0, 0,
                                         intptr_t("Disk"), 0);
  const int32_t second = qe_install_iconA(intptr_t("disk"), QE_ICON_FROM_DATA, 4, 300, 200, icon_, 0, 0, 0, 0);
  EXPECT_EQ(first, -101);
  EXPECT_EQ(second, first);
  EXPECT_EQ(ask(kIconWindows), 1);
  qe_free_icon(first);
  EXPECT_EQ(ask(kIconWindows), 1);
  qe_free_icon(first);
  EXPECT_EQ(ask(kIconWindows), 0);
}

TEST_F(TrayIconsClient, WithoutATrayTheInstallFails) {
  EXPECT_EQ(install("Pump"), -1);
  EXPECT_LE(ask(kSlotTask, 0), 0);  // no slot taken
}

TEST_F(TrayIconsClient, PressesOnTheDockedIconReachTheInstallingTask) {
  tray_ = std::make_unique<TrayManager>(xvfb_->display(), 24, false);
  ASSERT_TRUE(tray_->ok());
  ASSERT_EQ(install("Pump"), -950);
  ASSERT_TRUE(poll_for([&] { return tray_->docked().size() == 1; }));
  EXPECT_GT(ask(kSlotTask, 0), 0);

  const std::string left = std::to_string(TrayManager::kLeft + 10);
  run_output({"xdotool", "mousemove", left, "10", "click", "1"});
  std::vector<int32_t> keys;
  ASSERT_TRUE(poll_for([&] {
    for (int32_t k : slot_zero_keys(20)) keys.push_back(k);
    return !keys.empty();
  }));
  run_output({"xdotool", "mousemove", std::to_string(TrayManager::kLeft + 5), "5"});
  run_output({"xdotool", "click", "3"});
  ASSERT_TRUE(poll_for([&] {
    for (int32_t k : slot_zero_keys(20)) keys.push_back(k);
    return keys.size() >= 2;
  }));
  for (int32_t k : slot_zero_keys(300)) keys.push_back(k);  // the move posts nothing
  EXPECT_EQ(keys, (std::vector<int32_t>{0x8000FE, 0x8000FC}));

  qe_free_icon(-950);
  EXPECT_EQ(ask(kSlotTask, 0), 0);
  EXPECT_TRUE(poll_for([&] { return tray_->docked().empty(); }));
}

}  // namespace
