// QeIconEd as a real program against a real server on the memory display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "form_headers/QeIconEd.h"
#include "library/Sarvint9.h"
#include "library/objects/windows.h"
#include "library/transport/messages.h"
#include "tests/library/images/image_fixtures.h"
#include "tests/server/server_support.h"
#include "tests/tools/program_client_test.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace std::chrono_literals;

std::string iconed_binary() { return QE_BINARY_DIR "/bin/QeIconEd"; }

TEST(IconEdUsage, PrintsItsLines) {
  const auto r = qe::test::run_capture({iconed_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("\nfunction:          edit a icon\n"
                          "\npath:              iconpath is optional"
                          "\noptions:"
                          "\n-dm=<modul_name>   Iconbitmap is in module"
                          "\n-ns                no system menu"
                          "\n-rs=<pid>          signal to <pid> when terminating\n"),
            std::string::npos)
      << r.output;
}

// True when process pid has module `name` of this display attached.
bool attached(const std::string& name, pid_t pid) {
  int32_t count = 0;
  const qe_module_record* records = qe_get_modul_dir(&count);
  for (int32_t i = 0; records && i < count; i++) {
    const std::string full = records[i].name;
    if (full.rfind(name + ".", 0) != 0) continue;  // the registry adds the display
    for (int j = 0; j < 128; j++)
      if (records[i].pid[j] == pid && records[i].refs[j] > 0) return true;
  }
  return false;
}

class IconEdProgram : public qe::test::ProgramClientTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_server("qeiconed"));
    // The recent-files lists go below the test's own user directory.
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(qe::test::connect_as("iconed_tester"), 1);
  }
  void TearDown() override {
    ProgramClientTest::TearDown();
    unsetenv("USER_PATH");
  }

  qe::test::TempDir dir_;
};

// The caller's side of an icon handed over in a module: the editor mirrors it,
// saves into the module as named (no ".ico" added) and reports its end.
TEST_F(IconEdProgram, ModuleModeMirrorSaveEnd) {
  icon_image icon = qe::test::make_icon_image();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon_set_pixel(&icon, x, y, (x * 3 + y) % 7 == 0 ? 255 : (x + 2 * y) % 16);
  const std::string module = "m" + std::to_string(getpid());
  void* view = qe_shared_memory_create(module.c_str(), QE_ICON_IMAGE_SIZE, 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, &icon, sizeof icon);

  editor_ = qe::test::start_process({iconed_binary(), "-dm=" + module, "-rs=" + std::to_string(getpid())},
                                    {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  // The editor attaches the module once its window is up and takes events.
  ASSERT_TRUE(qe::test::poll_for([&] { return attached(module, editor_); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  for (int code : {MIRROR_LR, SAVE_MENU, END_MENU}) qe_send_task_event(editor_, code);
  bool ended = false;
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        for (int code = qe_check_event(); code != -1 && !ended; code = qe_check_event()) ended = code == -7;
        return ended;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 30000)), 0);
  editor_ = -1;

  icon_image back;
  std::memcpy(&back, view, sizeof back);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      ASSERT_EQ(icon_get_pixel(&back, 31 - x, y), icon_get_pixel(&icon, x, y)) << x << "," << y;
  EXPECT_EQ(qe_shared_memory_open((module + ".ico").c_str()), nullptr);
  qe_shared_memory_delete(module.c_str());
}

// A Windows-layout file whose transparent pixels are black: loaded with the
// Windows layout preset, it is saved back with the same pixels and mask.
TEST_F(IconEdProgram, WindowsLayoutFileSavesBackIdentically) {
  icon_image icon = qe::test::make_icon_image();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) icon_set_pixel(&icon, x, y, (x + y) % 5 == 0 ? 255 : (x * y) % 15);
  qe_swap_icon_format(&icon, 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&icon);
  const std::vector<unsigned char> fixture(bytes, bytes + sizeof icon);
  const std::string path = dir_.file("w.ico");
  ASSERT_TRUE(qe::test::write_file(path, fixture));

  editor_ = qe::test::start_process({iconed_binary(), path}, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}},
                                    dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  // The caption names the file once the editor takes events.
  const std::u16string wanted(path.begin(), path.end());
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        qe_wchar text[1024] = u"";
        return qe_get_captionW(-5, qe_is_task(editor_), text) == 1 && text == wanted;
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  std::remove(path.c_str());  // what Save writes is all that is there
  for (int code : {SAVE_MENU, END_MENU}) qe_send_task_event(editor_, code);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 30000)), 0);
  editor_ = -1;
  const auto saved = qe::test::read_file(path);
  ASSERT_EQ(saved.size(), 766u);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin() + 126, saved.end()),
            std::vector<unsigned char>(fixture.begin() + 126, fixture.end()));
}

// An opened file goes into the recent-files list, saved when the editor ends;
// module mode and the archiver's temporary files stay out of it.
TEST_F(IconEdProgram, RecentFilesListTakesOnlyOpenedFiles) {
  struct Case {
    const char* where;  // the file's directory below the test's, "" for module mode
    bool remembered;
  };
  char user[QE_USER_PATH_BUFFER] = {};
  ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
  const std::string list = std::string(user) + "/QeIconEd.pth";
  const icon_image icon = qe::test::make_icon_image();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&icon);
  for (const Case& c : {Case{"plain", true}, Case{"SARVINT9/TMP/ARCHIVE", false}, Case{"", false}}) {
    SCOPED_TRACE(c.where);
    std::remove(list.c_str());
    const std::string module = "m" + std::to_string(getpid());
    std::vector<std::string> argv = {iconed_binary()};
    std::string path;
    void* view = nullptr;
    if (*c.where) {
      std::filesystem::create_directories(dir_.file(c.where));
      path = dir_.file(std::string(c.where) + "/r.ico");
      ASSERT_TRUE(qe::test::write_file(path, std::vector<unsigned char>(bytes, bytes + sizeof icon)));
      argv.push_back(path);
    } else {
      view = qe_shared_memory_create(module.c_str(), QE_ICON_IMAGE_SIZE, 0);
      ASSERT_NE(view, nullptr);
      std::memcpy(view, &icon, sizeof icon);
      argv.push_back("-dm=" + module);
    }
    editor_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    // Ready when the caption names the file, or the module is attached.
    const std::u16string wanted(path.begin(), path.end());
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          if (view) return attached(module, editor_);
          qe_wchar text[1024] = u"";
          return qe_get_captionW(-5, qe_is_task(editor_), text) == 1 && text == wanted;
        },
        30s))
        << qe::test::slurp(dir_.file("log.txt"));
    qe_send_task_event(editor_, END_MENU);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 30000)), 0);
    editor_ = -1;
    if (view) qe_shared_memory_delete(module.c_str());
    const std::string remembered = qe::test::slurp(list);
    EXPECT_EQ(remembered.find(c.remembered ? path : std::string("r.ico")) != std::string::npos, c.remembered)
        << remembered;
  }
}

// The file manager's selector: records its arguments and answers the path
// given in QE_TEST_ANSWER.
QE_CHILD(iconed_varnokman) {
  const std::string dir = std::getenv("QE_TEST_DIR");
  qe::test::record_arguments(dir + "/VarnokMan.args", argc, argv);
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

// The selector is a program the server starts from its PATH: the stand-in
// comes first, the built programs after it (else the server puts its own
// directory in front).
class IconEdSelector : public IconEdProgram {
 protected:
  void SetUp() override {
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    IconEdProgram::SetUp();
  }
  void TearDown() override {
    IconEdProgram::TearDown();
    path_.reset();
  }
  // The selector answers `path` from now on.
  void answer(const std::string& path) {
    ASSERT_TRUE(qe::test::install_selector(dir_.file("bin"), display_, dir_.path(), path, "iconed_varnokman"));
  }
  static int windows() {
    std::vector<int32_t> records(100 * 11);
    return qe_get_window_stack(records.data(), 100, 0);
  }
  std::unique_ptr<qe::test::PathFront> path_;
};

// A directory chosen in Save as is reported (message 5) and nothing is
// written, neither the directory's name nor that name with ".ico".
TEST_F(IconEdSelector, SaveAsDirectoryShowsMessageAndWritesNothing) {
  const std::string chosen = dir_.file("icons");
  mkdir(chosen.c_str(), 0700);
  answer(chosen);
  editor_ = qe::test::start_process({iconed_binary()}, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}},
                                    dir_.file("log.txt"));
  ASSERT_GT(editor_, 0);
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        qe_wchar text[1024] = u"";
        return qe_get_captionW(-5, qe_is_task(editor_), text) == 1 && std::u16string(text) == u"Unnamed";
      },
      30s))
      << qe::test::slurp(dir_.file("log.txt"));
  const int before = windows();
  qe_send_task_event(editor_, SAVE_AS_MENU);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows() > before; }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_FALSE(qe::test::read_file(dir_.file("VarnokMan.args")).empty());
  qe_send_task_event(editor_, -3);  // OK on the message
  ASSERT_TRUE(qe::test::poll_for([&] { return windows() == before; }, 30s));
  qe_send_task_event(editor_, END_MENU);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(editor_, 30000)), 0);
  editor_ = -1;
  struct stat st {};
  EXPECT_EQ(::stat((chosen + ".ico").c_str(), &st), -1);
  EXPECT_TRUE(::stat(chosen.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

}  // namespace
