// The editor's resources as the build makes them, on a real server: every
// tree, object, text and message the editor uses is there; the encoding list
// reads the language resource; and the questions of loads and saves come up
// as the resource's message boxes, answered by a key from this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/QeWrite/dialog_asker.h"
#include "tools/QeWrite/encoding_list.h"
#include "tools/QeWrite/file_io.h"

using namespace qe::test;

namespace qe::write {
namespace {

constexpr int kTextPool = -2, kIconPool = -3;

std::string install() { return QE_BINARY_DIR; }
std::string editor_rsc() { return install() + "/RSC/QeWrite.rsc"; }

class EditorForms : public ::testing::Test {
 protected:
  void start(const std::string& language = "en") {
    unsetenv("DISPLAY");
    server_ = std::make_unique<ServerGuard>(unique_display("qew_forms"), std::vector<std::string>{"-l=" + language});
    // A client that comes before the area stands starts a server of its own,
    // without the language: the area must be this server's.
    ASSERT_TRUE(view_.open(server_->display(), 30000));
    ASSERT_EQ(view_.server_pid(), server_->pid()) << server_->output();
    setenv("QEDISPLAY", server_->display().c_str(), 1);
  }
  void TearDown() override {
    if (connected_) qe_deinit_appl();
  }
  void connect() {
    ASSERT_GE(connect_as("qew_forms"), 1);
    connected_ = true;
  }

  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  bool connected_ = false;
};

TEST_F(EditorForms, EveryNumberTheEditorUsesIsThere) {
  start();
  connect();
  ASSERT_GE(qe_rs_loadA(editor_rsc().c_str()), 0);
  Object d{};
  const int main_objects[] = {0,  3,  5,  6,  7,  8,  13, 14, 22, 30, 31, 32, 33, 35, 37, 39,
                              40, 41, 43, 44, 46, 47, 49, 50, 51, 53, 55, 56, 58, 59, 61, 62,
                              63, 64, 69, 70, 71, 72, 73, 74, 76, 78, 79, 80, 81, 83, 87, 88};
  for (int o : main_objects) EXPECT_GE(qe_get_obj_desc(0, o, &d), 0) << "object " << o;
  ASSERT_GE(qe_get_obj_desc(0, 0, &d), 0);
  EXPECT_EQ(d.typ, 6);  // the multi-line text object
  ASSERT_GE(qe_get_obj_desc(0, 53, &d), 0);
  EXPECT_EQ(d.stat, 2);  // insert mode at start
  EXPECT_GE(qe_get_obj_desc(kSettingsTree, kEncodingListObject, &d), 0);

  struct Message {
    int dialog;
    std::vector<int> buttons;
  } messages[] = {
      {3, {QE_BOX_YES, QE_BOX_NO, QE_BOX_CANCEL}}, {4, {QE_BOX_OK}},
      {5, {QE_BOX_YES, QE_BOX_NO}},                {9, {QE_BOX_YES, QE_BOX_CANCEL}},
      {10, {QE_BOX_YES, QE_BOX_NO}},               {11, {QE_BOX_YES, QE_BOX_NO, QE_BOX_CANCEL}},
      {12, {QE_BOX_OK}},                           {13, {QE_BOX_OK}},
      {14, {QE_BOX_OK}},                           {16, {QE_BOX_YES, QE_BOX_NO, QE_BOX_CANCEL}},
  };
  for (const Message& m : messages) {
    int symbol = 0, b[3] = {0, 0, 0}, extra = 0;
    qe_wchar* text = qe_get_dialog_info(-1, m.dialog, &symbol, &b[0], &b[1], &b[2], &extra);
    ASSERT_NE(text, nullptr) << "dialog " << m.dialog;
    EXPECT_GT(std::u16string(text).size(), 5u) << "dialog " << m.dialog;
    qe_free(text);
    std::vector<int> got;
    for (int x : b)
      if (x != -1) got.push_back(x);
    EXPECT_EQ(got, m.buttons) << "dialog " << m.dialog;
  }
  qe_wchar buffer[4096];
  for (int n : {4, 10, 11, 12}) {
    buffer[0] = 0;
    EXPECT_GE(qe_get_textW(kTextPool, n, buffer, -1), 0) << "text " << n;
    EXPECT_NE(buffer[0], 0) << "text " << n;
  }

  ASSERT_GE(qe_rs_loadA((install() + "/RSC/QeLanguage.rsc").c_str()), 0);
  for (int n : {1, 57, 65, 9, 2, 8, 10, 60, 11, 26, 50, 51, 52, 53, 58, 59, 55, 61}) {
    buffer[0] = 0;
    EXPECT_GE(qe_get_textW(kTextPool, n, buffer, -1), 0) << "language text " << n;
    EXPECT_NE(buffer[0], 0) << "language text " << n;
  }
  int16_t types[64] = {}, ids[64] = {};
  const int icons = qe_get_obj_typs(kIconPool, types, ids, 64);
  std::vector<int> flags(ids, ids + std::max(icons, 0));
  EXPECT_EQ(flags, (std::vector<int>{0, 11, 13, 14, 19, 22, 25, 26}));
}

// ---- The encoding list, in a process of its own (it loads the language resource once) ----

// Writes the list's positions and texts, one per line, to argv[1]; the
// list starts as one entry "unchanged" at position 99.
QE_CHILD(encoding_list_client) {
  unsetenv("DISPLAY");
  if (connect_as("qew_encodings") < 1) return 40;
  const int own = qe_rs_creatA("qew_own");
  EncodingList list;
  list.texts = {u"unchanged"};
  list.positions = {99};
  const bool built = build_encoding_list(argv[0], list);
  std::ofstream out(argv[1]);
  for (size_t i = 0; i < list.positions.size(); ++i) {
    out << list.positions[i] << " " << int(list.texts[i][0]);
    for (char16_t c : list.texts[i].substr(1)) out << char(c < 0x80 ? c : '?');
    out << "\n";
  }
  const bool kept = qe_rs_name() == own;
  // The settings dialog's list: the table's values, koi8r (15) selected.
  if (built && argc > 2) {
    if (qe_rs_loadA(editor_rsc().c_str()) < 0) return 3;
    show_encoding_list(list, 15);
    qe_wchar** texts = nullptr;
    int32_t* values = nullptr;
    int count = 0, pos = -1;
    if (qe_get_para_objW(kSettingsTree, kEncodingListObject, &texts, &values, &count, &pos) < 0) return 4;
    std::ofstream shown(argv[2]);
    shown << count << " " << pos << " " << (values && pos >= 0 && pos < count ? values[pos] : -1) << "\n";
    if (texts) qe_free_list(texts, count);
    if (values) qe_free(values);
  }
  qe_deinit_appl();
  return built ? (kept ? 0 : 2) : 1;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(EditorForms, TheEncodingListIsSortedByTheLanguageResourcesNames) {
  struct Case {
    const char* language;
    std::vector<int> order;
    const char* first_sorted;  // the line of the fourth entry
  } cases[] = {
      {"en", {0, 1, 2, 4, 5, 3, 13, 15, 14, 6, 7, 8, 9, 10, 11, 12, 16, 17}, "4 4"},
      {"de", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16, 17}, "3 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    start(c.language);
    TempDir dir;
    const pid_t child = spawn_child("encoding_list_client", {install(), dir.file("list"), dir.file("shown")});
    ASSERT_EQ(exit_code(wait_child(child, 30000)), 0);
    // 18 entries, koi8r's place in the sorted list selected, its table position as value.
    const size_t koi8r = size_t(std::find(c.order.begin(), c.order.end(), 15) - c.order.begin());
    EXPECT_EQ(lines_of(dir.file("shown")), std::vector<std::string>{"18 " + std::to_string(koi8r) + " 15"});
    const auto lines = lines_of(dir.file("list"));
    std::vector<int> order;
    for (const std::string& l : lines) order.push_back(std::stoi(l));
    EXPECT_EQ(order, c.order);
    ASSERT_EQ(lines.size(), 18u);
    // Ascii has no flag: the marker 0x10, a space and its name.
    EXPECT_EQ(lines[0], "0 16 Ascii");
    // A flag is an inline icon (its first code is no marker).
    EXPECT_EQ(lines[3].substr(0, 3), c.first_sorted);
    server_.reset();
  }
}

TEST_F(EditorForms, WithoutTheLanguageResourceTheListStaysAsItWas) {
  start();
  TempDir empty, dir;
  const pid_t child = spawn_child("encoding_list_client", {empty.path(), dir.file("list")});
  EXPECT_EQ(exit_code(wait_child(child, 30000)), 1);
  EXPECT_EQ(lines_of(dir.file("list")), (std::vector<std::string>{"99 117nchanged"}));
}

// ---- Questions as message boxes ----

// Saves a text holding U+201D as plain 8-bit text into argv[0], asking with
// the editor's resource; ends with 0 saved, 1 not saved.
QE_CHILD(unicode_question_client) {
  unsetenv("DISPLAY");
  if (connect_as("qew_question") < 1) return 40;
  const int rsc = qe_rs_loadA(editor_rsc().c_str());
  if (rsc < 0) return 41;
  TextFormat format;
  format.line_end = u"\n";
  std::vector<Text> lines{u"say \u201Dhi"};
  const SaveOutcome r = save_file(argv[0], lines, format, resource_asker(&rsc));
  qe_deinit_appl();
  return r == SaveOutcome::saved ? 0 : 1;
}

int windows_shown() {
  std::vector<uint8_t> records(100 * 44);
  return qe_get_window_stack(records.data(), 100, 0);
}

TEST_F(EditorForms, DialogSixteenIsAskedFromTheResourceAndAKeyAnswersIt) {
  start();
  connect();
  struct Case {
    const char* what;
    int key;
    int exit;
    const char* bytes;  // nullptr: no file
  } cases[] = {
      {"n: 8-bit anyway, a question mark", 'n', 0, "say ?hi"},
      {"Escape: cancelled, nothing written", 27, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const int before = windows_shown();
    const pid_t client = spawn_child("unicode_question_client", {dir.file("out.txt")});
    ASSERT_GT(client, 0);
    ASSERT_TRUE(poll_for([&] { return windows_shown() > before; }, std::chrono::seconds(30)));
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = QE_KEY;
    e.button = c.key;
    e.flags = 0;
    e.from = qe_getpid();
    EXPECT_GE(qe_send_task_event_ext(client, &e), 0);
    EXPECT_EQ(exit_code(wait_child(client, 30000)), c.exit);
    if (c.bytes) {
      std::ifstream in(dir.file("out.txt"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    } else {
      EXPECT_NE(access(dir.file("out.txt").c_str(), F_OK), 0);
    }
  }
}

}  // namespace
}  // namespace qe::write
