// The soft keyboard the server starts: its process is kept, and only the
// task of that process counts as the keyboard, whatever others call themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/core/tasks.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

// The installation's BIN32 holds the test's stand-in keyboard, which stays
// until killed.
class SoftKeyboardProcess : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("skp_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "BIN32");
    std::filesystem::create_symlink(QE_KEYBOARD_RECORDER, dir_ / "BIN32" / "QeKeyboard");
    setenv("SARVINT9", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SARVINT9");
    std::filesystem::remove_all(dir_);
    soft_keyboard_pid() = 0;
    test::ObjectModel::TearDown();
  }
  std::filesystem::path dir_;
  static void enter(int32_t task, int32_t pid, const std::u16string& name) {
    task_entry* e = server_area().entry(task);
    e->pid = pid;
    std::copy(name.begin(), name.end(), e->name);
    e->name[name.size()] = 0;
  }
};

TEST_F(SoftKeyboardProcess, OnlyTheStartedProcessIsTheKeyboard) {
  const int32_t pid = start_soft_keyboard_program({"QeKeyboard"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(soft_keyboard_pid(), pid);
  EXPECT_EQ(::kill(pid, 0), 0);
  enter(2, pid, u"QeKeyboard");
  enter(3, pid + 1, u"QeKeyboard");  // a process of its own choosing the name
  enter(4, pid, u"QeKeyboardX");
  EXPECT_TRUE(is_started_soft_keyboard(2));
  EXPECT_FALSE(is_started_soft_keyboard(3));
  EXPECT_FALSE(is_started_soft_keyboard(4));
  EXPECT_FALSE(is_started_soft_keyboard(99));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // Nothing started: no task is the keyboard.
  soft_keyboard_pid() = 0;
  EXPECT_FALSE(is_started_soft_keyboard(2));
}

TEST_F(SoftKeyboardProcess, AProgramMissingFromTheInstallationIsNotLookedForOnThePath) {
  EXPECT_EQ(start_soft_keyboard_program({"sleep", "5"}), -1);
  EXPECT_EQ(soft_keyboard_pid(), 0);
}

}  // namespace
}  // namespace qe
