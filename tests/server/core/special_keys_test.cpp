// Special keys: the screen written by Ctrl+'*', Ctrl alone dropped, other
// keys queued with the pointer position.
#include "server/core/special_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_input.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

class SpecialKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("special_keys_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("USER_PATH", dir_.c_str(), 1);
    const char* args[] = {"Sarvint9", "-ram", "-vga=320x200"};
    ASSERT_EQ(open_windows_display(3, const_cast<char**>(args), nullptr), 0);
    init_core_tables();
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    pointer_position() = {7, 8};
  }
  void TearDown() override {
    qe_fifo_init(core_tables().input_fifo, kInputFifoSize);
    pointer_position() = PointerPosition{};
    clear_state_flag(10);
    EXPECT_EQ(close_display(), 1);
    ::unsetenv("USER_PATH");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(SpecialKeys, CtrlStarWritesTheScreenToTheUserDirectory) {
  const std::filesystem::path bmp = dir_ / "hardcopy.bmp";
  handle_special_key(0x2002A);
  ASSERT_TRUE(std::filesystem::exists(bmp));
  std::ifstream in(bmp, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "BM");
  EXPECT_EQ(read_input_record(), -1);  // nothing queued
  // Ctrl+P only while the hardcopy key is on.
  std::filesystem::remove(bmp);
  handle_special_key(16);
  EXPECT_FALSE(std::filesystem::exists(bmp));
  EXPECT_EQ(read_input_record(), 16);
  set_state_flag(10);
  handle_special_key(16);
  EXPECT_TRUE(std::filesystem::exists(bmp));
}

TEST_F(SpecialKeys, KeysAreQueuedWithThePointerAndCtrlAloneIsDropped) {
  window_cycle() = {1, 2};
  handle_special_key(0x20009);
  EXPECT_EQ(window_cycle().size(), 2u);  // Ctrl+Tab keeps the cycle
  handle_special_key(0x20000);
  EXPECT_TRUE(window_cycle().empty());   // anything else ends it
  handle_special_key('a');
  EXPECT_EQ(read_input_record(), 0x20009);
  EXPECT_EQ(read_input_record(), 'a');
  EXPECT_EQ(pointer_position().x, 7);
  EXPECT_EQ(read_input_record(), -1);
}

}  // namespace
}  // namespace qe
