// A group edited in a second editor instance, against a real server on the
// memory display: a recording "QeVecEdit" first on PATH that keeps, rewrites
// or spoils the work file, and the real program, watched and ended by a
// second test process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_group_edit.h"
#include "editors/vecedit/vecedit_menu.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "library/objects/windows.h"
#include "library/transport/api_area.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;
using namespace std::chrono_literals;

namespace {

constexpr int M = kMarked;
constexpr int kQuit = 9;

std::string out_dir() { return std::getenv("QE_TEST_GROUP_DIR"); }

// The recording editor: its arguments into "args", then the file named by
// QE_TEST_GROUP_SOURCE (when set) copied over the work file.
QE_CHILD(recording_vecedit) {
  {
    std::ofstream args(out_dir() + "/args");
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
  }
  std::string work;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("-temp=\"") && a.ends_with("\"") && a.size() >= 8) work = a.substr(7, a.size() - 8);
  }
  const char* source = std::getenv("QE_TEST_GROUP_SOURCE");
  if (source && *source && !work.empty())
    std::filesystem::copy_file(source, work, std::filesystem::copy_options::overwrite_existing);
  return 0;
}

// Watches for the second QeVecEdit (a task of that name other than the
// test's own) until its main window stands at (argv[0], argv[1]), notes the
// place it saw last in "place" and ends the program with Quit.
QE_CHILD(second_instance_watcher) {
  if (argc < 2) return 1;
  const pid_t first = getppid();
  const int32_t want_x = std::atoi(argv[0]), want_y = std::atoi(argv[1]);
  if (qe::test::connect_as("groupwatcher") < 1) return 2;
  int32_t pid = -1;
  std::vector<int32_t> place;
  auto look = [&] {
    const task_entry* t = qe_get_task_table();
    for (int i = 1; t && i < qe_get_max_tasks(); ++i) {
      if (t[i].pid <= 0 || t[i].pid == first) continue;
      std::string name;
      for (int k = 0; k < 20 && t[i].name[k]; ++k) name += char(t[i].name[k]);
      if (name != "QeVecEdit") continue;
      qe_window_stack_rec stack[100];
      const int n = qe_get_window_stack(stack, 100, 0);
      for (int w = 0; w < n; ++w)
        if (stack[w].word[8] == i) {
          pid = t[i].pid;
          place.assign(stack[w].word, stack[w].word + 4);
          return place[0] == want_x && place[1] == want_y;
        }
    }
    return false;
  };
  qe::test::poll_for(look, 60s);
  {
    std::ofstream out(out_dir() + "/place");
    for (int32_t v : place) out << v << "\n";
  }
  const bool sent = pid > 0 && qe::test::poll_for([&] { return qe_send_task_event(pid, kQuit) >= 0; }, 30s);
  qe_deinit_appl();
  return sent ? 0 : 4;
}

class VecEditGroupEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = dir_.file("user");
    mkdir(user_.c_str(), 0700);
    setenv("USER_PATH", user_.c_str(), 1);
    setenv("QE_TEST_GROUP_DIR", dir_.path().c_str(), 1);
    setenv("QE_TEST_GROUP_SOURCE", "", 1);
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecgroup", &server_));
    file_state() = FileState{};
    clear_undo(undo_stack());
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    // The main window's place, as the first instance reads it.
    qe::Object d{};
    ASSERT_GE(qe_get_obj_desc(0, -1, &d), 0);
    d.x = 140, d.y = 90, d.width = 900, d.height = 600;
    ASSERT_GE(qe_set_obj_desc(0, -1, &d), 0);
  }
  void TearDown() override {
    for (vector_object* o : objects_) qe_vector_object_free(o);
    setenv("PATH", saved_path_.c_str(), 1);
    clear_undo(undo_stack());
    clear_undo(redo_stack());
    file_state() = FileState{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
    unsetenv("QE_TEST_GROUP_SOURCE");
  }
  void use_recording_editor() {
    const std::string bin = dir_.file("bin");
    mkdir(bin.c_str(), 0700);
    const std::string file = bin + "/QeVecEdit";
    ASSERT_TRUE(qe::test::write_file(
        file, "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=recording_vecedit QeVecEdit \"$@\"\n"));
    chmod(file.c_str(), 0700);
    setenv("PATH", (bin + ":" + saved_path_).c_str(), 1);
  }
  // A vector object file of two figures, with the work-file flag or without.
  std::string replacement(const std::string& name, int attributes) {
    vector_object* o = new_object_header(100, 100);
    o->flags = kFixedSize;
    o->attributes = attributes;
    o->lists[0].elements = vecedit_alloc_elements(2);
    o->lists[0].elements[0] = el(kPos, 0, -20);
    o->lists[0].elements[1] = el(kLine, 30, 0, 5);
    o->lists[0].count = 2;
    const std::string path = dir_.file(name);
    const std::u16string wide(path.begin(), path.end());
    EXPECT_GT(qe_vector_object_saveW(wide.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    return path;
  }
  // The document the export writes the group's file from.
  void with_object(List& l) {
    vector_object* o = new_object_header(1000, 1000);
    o->flags = kFixedSize;
    objects_.push_back(o);
    l.s.object = o;
  }
  // The library's user directory (USER_PATH with the user and the display).
  static std::string user_dir() {
    qe_wchar user[QE_USER_PATH_BUFFER] = {};
    qe_get_sarvint9_user_pathW(user);
    std::string out;
    for (const qe_wchar* p = user; *p; ++p) out += char(*p);
    return out;
  }
  std::string work_file() const { return user_dir() + "/temp" + std::to_string(getpid()) + ".qvo"; }
  std::vector<std::string> args() {
    std::vector<std::string> l = qe::test::read_lines(dir_.file("args"));
    std::remove(dir_.file("args").c_str());
    return l;
  }
  std::vector<std::string> expected_args() const {
    return {"-temp=\"" + work_file() + "\"", "-x=172", "-y=58", "-w=900", "-h=600"};
  }
  // A named, movable group and a figure outside it; the group is current.
  static std::vector<vector_element> group_list() {
    return {el(kGroupStart | M, 100, -100),
            el(kName, payload_text("valve"), 0),
            el(kSurroundingBox, 52, 52),
            el(kPos, 0, 0, 0, kRelative),
            el(kRect, 50, 50, 3, kRelative),
            el(kGroupEnd, 150, -50),
            el(kPos, 300, -300),
            el(kLine, 310, -310)};
  }
  static std::string dump(const List& l) {
    std::string got;
    for (const vector_element& e : l.elements())
      got += std::to_string(e.code) + ":" + std::to_string(e.value1) + "," + std::to_string(e.value2) + "/" +
             std::to_string(e.p2) + " ";
    return got;
  }

  qe::test::TempDir dir_;
  std::string user_, saved_path_;
  std::vector<vector_object*> objects_;
  std::unique_ptr<qe::test::ServerGuard> server_;
};

// Entry B (text 78) of the context menu on the current group.
int run_entry_b(List& list) {
  ContextMenu m = configure_context_menu(list.s, 100000, 100000);
  EXPECT_EQ(m.entries[1].text, 78);
  if (m.entries[1].text != 78) return -1;
  run_menu_entry(list.s, m, kEntryB, 100000, 100000);
  return 0;
}

TEST_F(VecEditGroupEdit, KeptFileGivesBackTheGroup) {
  use_recording_editor();
  List list(group_list());
  with_object(list);
  list.s.current = 0;
  const std::vector<vector_element> before = list.elements();
  const std::string before_text = dump(list);
  // What the group export writes, for comparison.
  const std::string check = user_dir() + "/tempcheck.qvo";
  ASSERT_GT(vecedit_export_group(list.s, std::u16string(check.begin(), check.end()).c_str()), 0);

  ASSERT_EQ(run_entry_b(list), 0);
  EXPECT_EQ(args(), expected_args());
  EXPECT_EQ(qe::test::read_file(work_file()), qe::test::read_file(check)) << "the work file stays";
  ASSERT_EQ(list.s.count, static_cast<int>(before.size())) << dump(list);
  for (size_t i = 0; i < before.size(); ++i) {
    if (kind_of(before[i]) == kName) continue;  // its text is the same, at another handle
    EXPECT_TRUE(qe::vecedit::test::same(list[static_cast<int>(i)], before[i]))
        << i << ": " << dump(list) << " was " << before_text;
  }
  EXPECT_STREQ(payload_text8(list[1].value1), "valve");
  // Called directly, the result says the group came back.
  EXPECT_EQ(edit_group_in_new_editor(list.s), 1);
}

TEST_F(VecEditGroupEdit, RewrittenFileReplacesTheMembers) {
  use_recording_editor();
  setenv("QE_TEST_GROUP_SOURCE", replacement("new.qvo", 0x10000100).c_str(), 1);
  List list(group_list());
  with_object(list);
  list.s.current = 0;
  ASSERT_EQ(edit_group_in_new_editor(list.s), 1);
  EXPECT_EQ(args(), expected_args());
  // Start, name and box stay; the line replaces the rectangle.
  ASSERT_EQ(list.s.count, 8) << dump(list);
  EXPECT_EQ(kind_of(list[0]), kGroupStart);
  EXPECT_EQ(kind_of(list[1]), kName);
  EXPECT_STREQ(payload_text8(list[1].value1), "valve");
  EXPECT_EQ(kind_of(list[2]), kSurroundingBox);
  EXPECT_EQ(kind_of(list[3]), kPos);
  EXPECT_EQ(kind_of(list[4]), kLine);
  EXPECT_EQ(list[4].p1, 5);
  EXPECT_EQ(kind_of(list[5]), kGroupEnd);
  EXPECT_EQ(list[6].value1, 300) << "the figure outside the group stays";
}

TEST_F(VecEditGroupEdit, NothingHappensWithoutAGroupOrAReadableResult) {
  use_recording_editor();
  // A current element that is no group start.
  {
    List list(group_list());
    with_object(list);
    list.s.current = 6;
    EXPECT_EQ(edit_group_in_new_editor(list.s), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("args")));
    EXPECT_FALSE(std::filesystem::exists(work_file()));
    list.s.current = -1;
    EXPECT_EQ(edit_group_in_new_editor(list.s), 0);
  }
  // The second editor wrote a file without the work-file flag.
  setenv("QE_TEST_GROUP_SOURCE", replacement("foreign.qvo", 0x100).c_str(), 1);
  List list(group_list());
  with_object(list);
  list.s.current = 0;
  const std::vector<vector_element> before = list.elements();
  EXPECT_EQ(edit_group_in_new_editor(list.s), 0);
  EXPECT_EQ(args().size(), 5u);
  ASSERT_EQ(list.s.count, static_cast<int>(before.size()));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(qe::vecedit::test::same(list[int(i)], before[i])) << i;
  // No program to start: nothing merged.
  setenv("PATH", dir_.file("nothing").c_str(), 1);
  EXPECT_EQ(edit_group_in_new_editor(list.s), 0);
}

// User directories with a blank and of 900 characters: the work file and the
// quoted argument as they are.
TEST_F(VecEditGroupEdit, UserDirectoriesWithBlanksAndLongNames) {
  use_recording_editor();
  std::string long_dir = dir_.file("d");
  while (long_dir.size() < 900) {
    const size_t room = 900 - long_dir.size();
    long_dir += room >= 2 ? "/" + std::string(std::min<size_t>(200, room - 1), 'd') : "d";
  }
  for (const std::string& user : {dir_.file("user with blank"), long_dir}) {
    SCOPED_TRACE(user.size());
    std::filesystem::create_directories(user);
    setenv("USER_PATH", user.c_str(), 1);
    List list(group_list());
    with_object(list);
    list.s.current = 0;
    EXPECT_EQ(edit_group_in_new_editor(list.s), 1);
    EXPECT_EQ(args(), expected_args());
    EXPECT_TRUE(std::filesystem::exists(work_file()));
  }
}

// The real program: its window opens 32 pixels right of and above the first
// one; Quit without a change writes nothing and gives back the group.
TEST_F(VecEditGroupEdit, RealSecondInstanceOpensBesideAndQuits) {
  setenv("PATH", (std::string(QE_BINARY_DIR "/bin:") + saved_path_).c_str(), 1);
  setenv("SARVINT9", QE_BINARY_DIR, 1);
  const pid_t watcher = qe::test::spawn_child("second_instance_watcher", {"172", "58"});
  ASSERT_GT(watcher, 0);
  List list(group_list());
  with_object(list);
  list.s.current = 0;
  const std::vector<vector_element> before = list.elements();
  const std::string check = user_dir() + "/tempcheck.qvo";
  ASSERT_GT(vecedit_export_group(list.s, std::u16string(check.begin(), check.end()).c_str()), 0);
  EXPECT_EQ(edit_group_in_new_editor(list.s), 1);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(watcher, 60000)), 0);
  const std::vector<std::string> place = qe::test::read_lines(dir_.file("place"));
  ASSERT_GE(place.size(), 2u);
  EXPECT_EQ(place[0], "172");
  EXPECT_EQ(place[1], "58");
  EXPECT_EQ(qe::test::read_file(work_file()), qe::test::read_file(check));
  ASSERT_EQ(list.s.count, static_cast<int>(before.size())) << dump(list);
  unsetenv("SARVINT9");
}

}  // namespace
