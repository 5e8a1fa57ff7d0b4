// The recent-files menu of a client against a real server: the list as its
// settings file shows it, the entries in the client's menu tree, and a menu
// event of an entry posted by the server through a probe.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/core/event_queue.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/events/events.h"
#include "library/files/dirs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

using namespace qe::test;
namespace fs = std::filesystem;

namespace {

enum Question : int32_t {
  kReady = 0,
  kPost,  // an event of object arg[2] in tree arg[1] for the asking task
};

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kReady: return 0;
    case kPost: return qe::post_task_event(-1, call.arg[1], call.arg[2], 0, -1, -1, -1, -1, -1, -1, -1);
  }
  return -1;
}

QE_CHILD(menu_memory_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t{0});
}

constexpr int kSubMenu = 16;

std::string bytes_of(const std::u16string& text, bool wide) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xff);
    if (wide) out += char(c >> 8);
  }
  return out;
}

class MenuMemory : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    char dir[] = "/tmp/qe_menu_memory_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    home_ = dir;
    setenv("USER_PATH", dir, 1);
    ASSERT_TRUE(start_session("mmc", "menu_memory_server", "recentowner"));
    for (int k = 0; k < 3000 && ask(kReady) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("recentowner"), 0);
    char user[QE_USER_PATH_BUFFER + 1] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    file_ = std::string(user) + "/recentowner.pth";
  }
  void TearDown() override {
    qe_menu_memory_objW(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1);
    stop_session();
    unsetenv("USER_PATH");
    fs::remove_all(home_);
  }

  // A window with one menu: Open and Quit; the recent files go before Quit.
  void make_menu() {
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_GE(qe_obj_insert(tree_, 15, 0, -1, 0, 0, 0), 0);
    open_ = qe_obj_insert(tree_, kSubMenu, 0, -1, 0, 0, 0);
    quit_ = qe_obj_insert(tree_, kSubMenu, 0, -1, 0, 0, 1);
    ASSERT_GE(quit_, 0);
  }
  int init() { return qe_menu_memory_objW(QE_MENU_MEMORY_INIT, nullptr, -1, tree_, quit_); }
  int add(std::u16string path) { return qe_menu_memory_objW(QE_MENU_MEMORY_ADD, path.data(), -1, tree_, quit_); }
  std::string file() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_file(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
  // The tree's menu items in their order: their texts, "-" for a separator.
  std::vector<std::u16string> items() const {
    std::vector<std::pair<int, std::u16string>> found;
    for (int object = 1; object < 40; ++object) {
      qe::Object d{};
      if (qe_get_obj_desc(tree_, object, &d) < 0 || d.typ != kSubMenu) continue;
      qe_wchar text[600] = {};
      qe_get_textW(tree_, object, text, -1);
      found.emplace_back(d.position, (d.attr & QE_MENU_SEPARATOR) ? u"-" : std::u16string(text));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::u16string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
  }

  std::string home_, file_;
  int tree_ = -1, open_ = -1, quit_ = -1;
};

TEST_F(MenuMemory, TheListAsItsSettingsFileShowsIt) {
  std::vector<std::u16string> ten;
  std::string nine;
  for (int i = 1; i <= 10; ++i) ten.push_back(u"/data/f" + std::u16string(1, char16_t('0' + i % 10)));
  for (int i = 10; i >= 2; --i) nine += "/data/f" + std::string(1, char('0' + i % 10)) + "\n";
  struct Case {
    const char* what;
    const char* before;  // the settings file before INIT; null: none
    std::vector<std::u16string> added;
    std::string after;
  };
  const Case cases[] = {
      {"the same path in another case", nullptr, {u"/data/Report.txt", u"/data/b.txt", u"/DATA/report.TXT"},
       "/DATA/report.TXT\n/data/b.txt\n"},
      {"a tenth path", nullptr, ten, nine},
      {"a loaded path twice: its later line", "/data/One.txt\r\n/data/two.txt\r\n\n/DATA/one.TXT\n", {u"/new"},
       "/new\n/data/two.txt\n/DATA/one.TXT\n"},
      {"below 256: 8-bit", nullptr, {u"/data/\u00e4.txt"}, "/data/\xe4.txt\n"},
      {"above 255: 16-bit", nullptr, {u"/data/a", u"/data/\u03a9"},
       bytes_of(u"\ufeff/data/\u03a9\n/data/a\n", true)},
      {"backslashes; the archiver's directory", nullptr,
       {u"\\data\\c.txt", u"/opt/SARVINT9/TMP/ARCHIVE/x.txt"}, "/data/c.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_menu();
    fs::remove(file_);
    if (c.before) write_file(c.before);
    ASSERT_EQ(init(), c.before ? 2 : 0);
    for (const auto& path : c.added) EXPECT_EQ(add(path), 0);
    EXPECT_EQ(file(), c.after);
    EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1), 0);
  }
}

TEST_F(MenuMemory, AChosenEntryHandsOnItsPath) {
  make_menu();
  ASSERT_EQ(init(), 0);
  ASSERT_EQ(add(u"/data/a.txt"), 0);
  ASSERT_EQ(add(u"/data/b.txt"), 0);
  const std::vector<std::u16string> expected = {u"", u"-", u"1 /data/b.txt", u"2 /data/a.txt", u"-", u""};
  EXPECT_EQ(items(), expected) << "between two separators where Quit was";

  int entry = -1;
  for (int object = 1; object < 40 && entry < 0; ++object) {
    qe_wchar text[600] = {};
    if (qe_get_textW(tree_, object, text, -1) >= 0 && std::u16string(text) == u"2 /data/a.txt") entry = object;
  }
  ASSERT_GE(entry, 0);
  ASSERT_GT(ask(kPost, tree_, entry), 0);
  int code = -1;
  for (int k = 0; k < 3000 && (code = qe_check_event()) == -1; ++k) usleep(10000);
  EXPECT_EQ(code, QE_MENU_MEMORY_MESSAGE);
  qe_wchar path[1024] = {u'x'};
  EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_GET, path, -1, -1, -1), 11);
  EXPECT_EQ(std::u16string(path), u"/data/a.txt");
  char narrow[1024] = {};
  EXPECT_EQ(qe_menu_memory_objA(QE_MENU_MEMORY_GET, narrow, -1, -1, -1), 11);
  EXPECT_STREQ(narrow, "/data/a.txt");

  // Another object's event is left alone.
  ASSERT_GT(ask(kPost, tree_, open_), 0);
  for (int k = 0; k < 3000 && (code = qe_check_event()) == -1; ++k) usleep(10000);
  EXPECT_EQ(code, open_);
}

TEST_F(MenuMemory, BadInput) {
  make_menu();
  std::u16string path = u"/data/a.txt";
  qe_wchar out[1024] = {};
  EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_ADD, path.data(), -1, tree_, quit_), -1) << "before INIT";
  EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_GET, out, -1, tree_, quit_), -1) << "before INIT";

  // A settings file that cannot be read or written: an empty list kept in memory.
  fs::create_directory(file_);
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(add(path), 0);
  EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_GET, out, -1, tree_, quit_), 0) << "nothing chosen yet";
  EXPECT_TRUE(fs::is_directory(file_));

  // A menu object that cannot be read.
  qe_menu_memory_objW(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1);
  ASSERT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_INIT, nullptr, -1, tree_, 999), 0);
  EXPECT_EQ(qe_menu_memory_objW(QE_MENU_MEMORY_ADD, path.data(), -1, tree_, 999), -1);
  qe_menu_memory_objW(QE_MENU_MEMORY_DEINIT, nullptr, -1, -1, -1);

  // The user directory is remembered while it exists.
  fs::remove_all(home_);
  setenv("USER_PATH", "/dev/null/none", 1);
  EXPECT_EQ(init(), -1) << "no user directory";
}

}  // namespace
