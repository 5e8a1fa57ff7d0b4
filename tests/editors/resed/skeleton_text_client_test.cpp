// The C skeleton's text for the windows of a fixture resource, read by a test
// client of a real server on the memory display; the written files compiled
// against the installation's public header, and one program run.
#include "editors/resed/skeleton/skeleton_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"
#include "library/objects/windows.h"
#include "tests/editors/resed/box_answerer.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/editors/resed/dialog_script.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace qe::resed;
using namespace qe::resed::skeleton;
using qe::resed::test::tree_shown;
using namespace std::chrono_literals;

const std::string kRsc = QE_BINARY_DIR "/RSC/tests/SkeletonApp";
constexpr int kCrowdTree = 10;

qe::test::DesignerClient& client() {
  static qe::test::DesignerClient c;
  return c;
}

int edited = -1;

struct Captured {
  int exit_code = -1;
  std::string output;
};

Captured shell(const std::string& command) {
  Captured c;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return c;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) c.output.append(buffer, n);
  const int status = pclose(p);
  c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// Tree 12, the view and grid dialog of a graphic box, answered from a timer
// callback once it shows and has taken every event before: grid kind 1, OK.
constexpr int kGridTree = 12, kGridKind = 233;
int g_grid_answers = 0, g_grid_rounds = 0;

int answer_grid(Qe_event*, intptr_t, void*, int32_t) {
  if (g_grid_answers == 0) return 0;
  if (!tree_shown(kGridTree) || qe_test_event(-1)) {
    if (++g_grid_rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), QE_CANCEL);
    return 0;
  }
  {
    CurrentRsc form(designer().form_rsc);
    qe_set_pos(kGridTree, kGridKind, 1);
  }
  qe_send_task_event(qe_getpid(), kGridKind);
  qe_send_task_event(qe_getpid(), QE_OK);
  --g_grid_answers;
  return 0;
}

class Skeleton : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The build tree is the installation: its RSC and DEFS.
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    client().start("skel");
    setenv("QE_TEST_RESED_DIR", client().dir().path().c_str(), 1);
    designer().form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    // With the names of trees and objects, as the designer loads resources.
    qe_set_expert_mode(1);
    edited = qe_rs_load_sharedA(kRsc.c_str());
    qe_set_expert_mode(0);
    qe_define_callback(1, 255, 255, QE_TIMER_MSG, answer_grid, 0, nullptr, 0);
  }
  static void TearDownTestSuite() {
    client().stop();
    unsetenv("QE_TEST_RESED_DIR");
  }
  void SetUp() override {
    ASSERT_GE(designer().form_rsc, 0);
    ASSERT_GE(edited, 0);
  }

  static SkeletonChoices choices() {
    SkeletonChoices c;
    c.unicode = true;
    return c;
  }
  // Answers the view dialogs of GRAPHS before they show: OK for VIEWED, CANCEL for NO_VIEW.
  static void answer_views(const std::string& window) {
    if (window != "GRAPHS") return;
    qe_send_task_event(qe_getpid(), QE_OK);
    qe_send_task_event(qe_getpid(), QE_CANCEL);
  }
  static std::string text_of(const std::string& window, const SkeletonChoices& c, const std::string& path = kRsc) {
    answer_views(window);
    SkeletonText t;
    EXPECT_EQ(skeleton_text(edited, window, path, c, &t), 0) << window;
    return t.text;
  }
  // The file a user would get in `dir`, written there.
  static std::string write_file_in(const std::string& dir, const std::string& window, const SkeletonChoices& c,
                                   const std::string& path, const std::string& name) {
    answer_views(window);
    SkeletonText t;
    EXPECT_EQ(skeleton_text(edited, window, path, c, &t), 0) << window;
    const std::string file = dir + "/" + name;
    EXPECT_TRUE(qe::test::write_file(file, skeleton_file(t, c, dir, path)));
    return file;
  }
};

TEST_F(Skeleton, PathsLineEndsAndNumberedNames) {
  struct Relative {
    std::string target, dir, expected;
  } relatives[] = {
      {"/a/b/inc/Sarvint9", "/a/b/src", "../inc/Sarvint9"},
      {"/a/b/app", "/a/b", "app"},
      {"/a/b/app", "/a/b/", "app"},
      {"/x/app", "/a/b/c", "../../../x/app"},
      {"/a\\b\\app", "/a/c", "../b/app"},
      {"rel/app", "/a/b", "rel/app"},  // nothing in common: the target as it is
      {"one/app", "two/src", "one/app"},
      {"p/app", "p/src", "../app"},
  };
  for (const Relative& r : relatives) EXPECT_EQ(relative_path(&r.target, r.dir), r.expected) << r.target;
  const std::string header = std::string(QE_BINARY_DIR) + "/DEFS/Sarvint9";
  EXPECT_EQ(relative_path(nullptr, QE_BINARY_DIR "/DEFS"), "Sarvint9");
  EXPECT_EQ(relative_path(nullptr, QE_BINARY_DIR "/RSC/tests"), "../../DEFS/Sarvint9");

  struct Ends {
    std::string in, out;
    int mode;
  } ends[] = {
      {"a\nb\n", "a\r\nb\r\n", 2}, {"a\rb", "a\r\nb", 2},       {"a\r\nb\r\n", "a\r\nb\r\n", 2},
      {"\n\n", "\r\n\r\n", 2},     {"\r\r\n", "\r\n\r\n", 2},   {"a\n\rb", "a\r\n\r\nb", 2},
      {"", "", 2},                 {"a\nb", "a\nb", 1},
  };
  for (const Ends& e : ends) {
    std::string text = e.in;
    EXPECT_EQ(line_ends_convert(text, e.mode), e.out.size());
    EXPECT_EQ(text, e.out);
  }

  struct Numbered {
    const char* text;
    bool numbered;
  } names[] = {{"", true}, {"12", true}, {"007", true}, {"1a", false}, {" 1", false}, {"-1", false}, {"x", false}};
  for (const Numbered& n : names) EXPECT_EQ(name_is_numbered(n.text), n.numbered) << n.text;
}

// One row per rule of the generator: the window, how the choices differ from
// the default (main program, UNICODE, blocking, no comments), the resource's
// path, what the text holds and what it must not.
TEST_F(Skeleton, GeneratorRules) {
  const std::string install = installation_dir();
  ASSERT_EQ(install, QE_BINARY_DIR);
  struct Case {
    const char* what;
    const char* window;
    void (*change)(SkeletonChoices&);
    std::string path;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  } cases[] = {
      {"no event objects, blocking, no close box", "PLAIN", nullptr, "/data/app",
       {"\t}\twhile(1);\n\n", "\t\tobj_name = qe_event();\n"},
       {"case", "Qe_event event;", "qe_tsleep"}},
      {"close box and OK", "CLOSER", nullptr, "/data/app",
       {"\t\t\tcase QE_CLOSE:\n\t\t\t\tbreak;\n", "\t\t\tcase QE_OK:\n\t\t\t\tbreak;\n", "while(obj_name != QE_CLOSE);"},
       {}},
      {"OK alone", "OKONLY", nullptr, "/data/app", {"while(obj_name != QE_OK);"}, {"QE_CLOSE"}},
      {"an object without a name", "NUMBERED", nullptr, "/data/app", {"\t\t\tcase 12: /* NAME_12 */\n\t\t\t\tbreak;\n"}, {}},
      {"below the installation's RSC", "PLAIN", nullptr, install + "/RSC/app",
       {"\tTCHAR buf[2008];\n", "\tif(qe_get_sarvint9_path(buf) == -1)\n",
        "\twcscat(buf,u\"/RSC/app\");\n\trsc = qe_rs_load(buf);\n",
        "\t\tqe_dialogbox(u\"Can't open %s\",QE_SYMBOL_BOMB,QE_CANCEL_BOX,-1,-1,buf);\n"},
       {"/data"}},
      {"a folder below RSC keeps its path", "PLAIN", nullptr, install + "/RSC/plant/app",
       {"\twcscat(buf,u\"/RSC/plant/app\");\n"}, {}},
      {"RSC compared case-sensitively", "PLAIN", nullptr, install + "/rsc/app",
       {"\trsc = qe_rs_load(u\"" + install + "/rsc/app\");\n"}, {"buf"}},
      {"elsewhere: the absolute path", "PLAIN", nullptr, "/data/app",
       {"\trsc = qe_rs_load(u\"/data/app\");\n",
        "\t\tqe_dialogbox(u\"Can't open /data/app\",QE_SYMBOL_BOMB,QE_CANCEL_BOX,-1,-1);\n"},
       {"buf", "qe_get_sarvint9_path"}},
      {"backslashes become slashes", "PLAIN", nullptr, "\\data\\app", {"qe_rs_load(u\"/data/app\")"}, {"\\d"}},
      {"a quote and a percent sign in the path", "PLAIN", nullptr, "/da\"ta/50%app",
       {"qe_rs_load(u\"/da\\\"ta/50%app\")", "u\"Can't open /da\\\"ta/50%%app\""}, {}},
      {"numbered task icon", "PLAIN",
       [](SkeletonChoices& c) { c.icon_pool = "QE_ICON_POOL", c.icon_name = "ICON_ID_7", c.icon_number = 7; },
       "/data/app", {"\tqe_set_task_icon(2,rsc,QE_ICON_POOL,7/*ICON_ID_7*/);\n"}, {}},
      {"named task icon", "PLAIN",
       [](SkeletonChoices& c) { c.icon_pool = "QE_VECTOR_OBJECT_POOL", c.icon_name = "ICON_STOP", c.icon_number = 4; },
       "/data/app", {"\tqe_set_task_icon(2,rsc,QE_VECTOR_OBJECT_POOL,ICON_STOP);\n\n"}, {}},
      {"8-bit with an encoding", "PLAIN", [](SkeletonChoices& c) { c.unicode = false, c.encoding = "cp1252"; },
       "/data/app", {"\tqe_set_encoding(\"cp1252\",QE_ENABLE_MULTIBYTE);\n", "qe_rs_load(\"/data/app\")"}, {"u\""}},
      {"8-bit ascii: no encoding call", "PLAIN", [](SkeletonChoices& c) { c.unicode = false, c.encoding = "ascii"; },
       "/data/app", {}, {"qe_set_encoding"}},
      {"UNICODE ignores an encoding", "PLAIN", [](SkeletonChoices& c) { c.encoding = "cp1252"; }, "/data/app", {},
       {"qe_set_encoding"}},
      {"polling", "PLAIN", [](SkeletonChoices& c) { c.blocking = false; }, "/data/app",
       {"\t\tobj_name = qe_check_event();\n", "\t\t\tdefault:\n\t\t\t\tqe_tsleep(100);\n\t\t\t\tbreak;\n"},
       {"qe_event()"}},
      {"a list and a combo box", "LISTER", nullptr, "/data/app",
       {"long set_ITEMS(long,long);\nvoid handle_ITEMS(long,long);\nvoid handle_CHOOSER(long,long);\n\n",
        "\tset_ITEMS(LISTER,ITEMS);\n", "\t\t\tcase ITEMS:\n\t\t\t\thandle_ITEMS(LISTER,obj_name);\n\t\t\t\tbreak;\n",
        "\t\t\tcase CHOOSER:\n\t\t\t\thandle_CHOOSER(LISTER,obj_name);\n\t\t\t\tbreak;\n"},
       {}},
      {"a graphic box whose view dialog is cancelled", "GRAPHS", nullptr, "/data/app",
       {"long set_VIEWED(long,long);\nvoid handle_VIEWED(long,long);\nvoid handle_NO_VIEW(long,long);\n\n",
        "\tset_VIEWED(GRAPHS,VIEWED);\n", "long set_VIEWED(\n", "\tqe_set_g_view(tree,name,QE_ANISOTROP,"},
       {"set_NO_VIEW"}},
      {"comments", "LISTER", [](SkeletonChoices& c) { c.comments = true; }, "/data/app",
       {"/* Announce task */\n\tqe_init_appl(argc,argv);\n", "/* Set the text list object 'ITEMS' */\n",
        "\t\t\tcase QE_CLOSE:\t/* The close button has been activated */\n"},
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SkeletonChoices c = choices();
    if (k.change) k.change(c);
    const std::string text = text_of(k.window, c, k.path);
    for (const std::string& s : k.holds) EXPECT_NE(text.find(s), std::string::npos) << s << "\nin:\n" << text;
    for (const std::string& s : k.lacks) EXPECT_EQ(text.find(s), std::string::npos) << s << "\nin:\n" << text;
  }
}

TEST_F(Skeleton, MainProgramFileEqualsTheHandMadeOne) {
  SkeletonChoices c = choices();
  c.comments = true;
  c.icon_pool = "QE_ICON_POOL", c.icon_name = "ICON_ID_7", c.icon_number = 7;
  SkeletonText t;
  ASSERT_EQ(skeleton_text(edited, "FULL", kRsc, c, &t), 0);
  EXPECT_TRUE(t.includes);
  const std::string bytes = skeleton_file(t, c, QE_BINARY_DIR "/RSC/tests", kRsc);
  EXPECT_EQ(bytes, qe::test::slurp(qe::test::fixture("editors/resed/fixtures/skeleton_full.c")));
}

// A window with an object of every family: the main function equals the
// hand-made one, the object functions follow in their order, the file compiles.
TEST_F(Skeleton, EveryFamilyInOneWindow) {
  constexpr int kDoneTree = 13, kDoneList = 130;
  {
    CurrentRsc current(edited);
    const int32_t tabs[] = {60, 120};
    ASSERT_GE(qe_set_tabs(kDoneTree, kDoneList, 0, 2, tabs), 0);
    int32_t first = 0;
    int32_t* read = nullptr;
    ASSERT_EQ(qe_get_tabs(kDoneTree, kDoneList, &first, &read), 2);
    qe_free(read);
  }
  SkeletonChoices c = choices();
  c.comments = true;
  g_grid_answers = 1, g_grid_rounds = 0;
  qe_timer(-1, 100, 0);
  SkeletonText t;
  ASSERT_EQ(skeleton_text(edited, "DONE", kRsc, c, &t), 0);
  EXPECT_EQ(g_grid_answers, 0);
  const std::string bytes = skeleton_file(t, c, QE_BINARY_DIR "/RSC/tests", kRsc);
  const std::string main_part = qe::test::slurp(qe::test::fixture("editors/resed/fixtures/skeleton_done_main.c"));
  ASSERT_FALSE(main_part.empty());
  EXPECT_EQ(bytes.substr(0, main_part.size()), main_part);
  size_t at = main_part.size();
  for (const std::string& s :
       {"long set_DONE_LIST(\r\n", "long set_DONE_ICONS(\r\n", "long set_DONE_GRAPH(\r\n",
        "\tqe_set_obj_grid(tree,name,QE_GRID_X_LINEAR|QE_GRID_Y_LINEAR,QE_GREEN_40,QE_SOLID,0,0,25,25);\r\n",
        "void handle_DONE_LIST(\r\n", "void handle_DONE_ICONS(\r\n", "void handle_DONE_GRAPH(long tree,long name)\r\n",
        "void handle_DONE_INPUT(long tree,long name)\r\n", "key != QE_RETURN", "void handle_DONE_COMBO(long tree,long name)\r\n"}) {
    const size_t next = bytes.find(s, at);
    EXPECT_NE(next, std::string::npos) << s;
    if (next != std::string::npos) at = next;
  }
  qe::test::TempDir dir;
  ASSERT_TRUE(qe::test::write_file(dir.file("done.c"), skeleton_file(t, c, dir.path(), kRsc)));
  const Captured r = shell("cc -x c -std=c11 -fsyntax-only '" + dir.file("done.c") + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(Skeleton, SubroutineWithoutIncludesKeepsTheUnicodeLine) {
  BoxAnswerers answerers;
  answerers.start(15, QE_NO, 1);
  SkeletonChoices c = choices();
  c.main_program = false;
  SkeletonText t;
  ASSERT_EQ(skeleton_text(edited, "CLOSER", kRsc, c, &t), 0);
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_FALSE(t.includes);
  const std::string bytes = skeleton_file(t, c, "/data", kRsc);
  EXPECT_EQ(bytes.rfind("#define UNICODE\r\nvoid closer(void);\r\n\r\nvoid closer()\r\n{\r\n", 0), 0u) << bytes;
  EXPECT_EQ(bytes.find("#include"), std::string::npos);
  EXPECT_EQ(bytes.find("qe_init_appl"), std::string::npos);
  EXPECT_NE(bytes.find("\tqe_form_redraw(window_id);\r\n}\r\n"), std::string::npos);

  // YES puts the includes in front, with the UNICODE line above them.
  answerers.start(15, QE_YES, 1);
  ASSERT_EQ(skeleton_text(edited, "CLOSER", kRsc, c, &t), 0);
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_TRUE(t.includes);
  EXPECT_EQ(skeleton_file(t, c, QE_BINARY_DIR "/RSC/tests", kRsc)
                .rfind("#define UNICODE\r\n#include \"../../DEFS/Sarvint9.h\"\r\n#include \"SkeletonApp.h\"\r\n"
                       "void closer(void);\r\n",
                       0),
            0u);
}

TEST_F(Skeleton, DialogsAndUnknownWindowsGetNoText) {
  BoxAnswerers answerers;
  answerers.start(3, QE_OK, 1);
  SkeletonText t;
  t.text = "kept";
  EXPECT_EQ(skeleton_text(edited, "ASKING", kRsc, choices(), &t), -1);
  EXPECT_EQ(answerers.result(), 0);
  EXPECT_EQ(qe::test::slurp(client().dir().file("boxes")).empty(), false);
  EXPECT_EQ(skeleton_text(edited, "NO_SUCH", kRsc, choices(), &t), -1);
  EXPECT_EQ(skeleton_text(edited, "PLAIN", kRsc, choices(), nullptr), -1);
  EXPECT_EQ(skeleton_text(-5, "PLAIN", kRsc, choices(), &t), -1);
}

// Every window in main-program mode, UNICODE and 8-bit, with and without
// comments, polling or not: each file passes the C compiler with the
// installation's public header and the resource's header.
TEST_F(Skeleton, EveryVariantCompiles) {
  qe::test::TempDir dir;
  struct Variant {
    bool unicode, comments, blocking;
  } variants[] = {{true, true, true}, {false, false, false}, {true, false, false}, {false, true, true}};
  std::vector<std::string> files;
  int n = 0;
  for (const char* window : {"PLAIN", "CLOSER", "OKONLY", "NUMBERED", "LISTER", "FULL", "GRAPHS"}) {
    for (const Variant& v : variants) {
      SkeletonChoices c = choices();
      c.unicode = v.unicode, c.comments = v.comments, c.blocking = v.blocking;
      if (!v.unicode) c.encoding = "cp1252";
      if (v.comments) c.icon_pool = "QE_ICON_POOL", c.icon_name = "ICON_ID_3", c.icon_number = 3;
      files.push_back(write_file_in(dir.path(), window, c, kRsc, "v" + std::to_string(n++) + ".c"));
    }
  }
  // A resource path with a quote: its header comes in by the command line.
  SkeletonChoices c = choices();
  SkeletonText t;
  ASSERT_EQ(skeleton_text(edited, "LISTER", "/da\"ta/app", c, &t), 0);
  ASSERT_TRUE(qe::test::write_file(dir.file("quoted.c"), t.text));
  std::string command = "cc -x c -std=c11 -fsyntax-only -Wall -Wno-unused-variable -Wno-unused-parameter";
  for (const std::string& f : files) {
    const Captured r = shell(command + " '" + f + "'");
    EXPECT_EQ(r.exit_code, 0) << f << ":\n" << r.output << "\n" << qe::test::slurp(f);
    // A graphic box's function hands its Graphic_element list to qe_set_g_obj,
    // which takes vector elements: C warns of the pointer there.
    if (qe::test::slurp(f).find("Graphic_element") == std::string::npos) {
      EXPECT_EQ(r.output.find("warning"), std::string::npos) << f << ":\n" << r.output;
    }
  }
  const Captured q = shell(command + " -DUNICODE -include '" QE_BINARY_DIR "/DEFS/Sarvint9.h' -include '" + kRsc +
                           ".h' '" + dir.file("quoted.c") + "'");
  EXPECT_EQ(q.exit_code, 0) << q.output;
}

// The window of the task with process id `pid`, -1 while it has none.
int window_of(pid_t pid) {
  const task_entry* tasks = qe_get_task_table();
  int task = -1;
  for (int i = 1; tasks && i < qe_get_max_tasks(); ++i)
    if (tasks[i].pid == pid) task = i;
  if (task < 0) return -1;
  qe_window_stack_rec stack[100];
  const int n = qe_get_window_stack(stack, 100, 0);
  for (int i = 0; i < n; ++i)
    if (stack[i].word[8] == task) return stack[i].word[6];
  return -1;
}

TEST_F(Skeleton, MainProgramRunsAndEndsOnClose) {
  qe::test::TempDir dir;
  SkeletonChoices c = choices();
  c.comments = true;
  const std::string source = write_file_in(dir.path(), "LISTER", c, kRsc, "lister.c");
  const std::string program = dir.file("lister");
  const std::string lib = QE_ZER6_FILE;
  const std::string lib_dir = lib.substr(0, lib.rfind('/'));
  const Captured built = shell("cc -std=c11 -o '" + program + "' '" + source + "' '" + lib + "' -Wl,-rpath,'" +
                               lib_dir + "'");
  ASSERT_EQ(built.exit_code, 0) << built.output << qe::test::slurp(source);

  const std::string before = dir.file("before.bmp"), after = dir.file("after.bmp");
  ASSERT_EQ(qe_hardcopyA(0, 0, 400, 300, 24, before.c_str()), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int window = -1;
  EXPECT_TRUE(qe::test::poll_for([&] { return (window = window_of(pid)) != -1; }, 60s));
  // The drawn window changes the screen copy where it lies.
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        if (qe_hardcopyA(0, 0, 400, 300, 24, after.c_str()) != 0) return false;
        const qe::test::BmpCopy a = qe::test::BmpCopy::read(before), b = qe::test::BmpCopy::read(after);
        return a.w == b.w && a.h == b.h && a.w > 0 && a.px != b.px;
      },
      60s));
  qe_send_task_event(pid, -8);
  int status = 0;
  EXPECT_TRUE(qe::test::poll_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60s));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// 2,000 objects and names of 99 characters and more, made in the resource
// by the library's object calls: the text holds them all.
TEST_F(Skeleton, ManyObjectsAndLongNames) {
  CurrentRsc current(edited);
  const int tree = kCrowdTree;
  const std::string long_name = std::string(120, 'L');
  int made = 0;
  for (int i = 0; i < 2000; ++i) {
    const int number = qe_obj_insert(tree, 2, 0, -1, 0, 0, 0);
    if (number < 0) break;
    ++made;
    qe_set_handling(tree, number, 9, 1);
    const std::string name = i == 0 ? long_name : "OBJECT_" + std::to_string(i) + "_" + std::string(80, 'x');
    qe_set_name(tree, number, name.c_str());
  }
  ASSERT_EQ(made, 2000);
  SkeletonText t;
  ASSERT_EQ(skeleton_text(edited, "CROWD", kRsc, choices(), &t), 0);
  EXPECT_GT(t.text.size(), 99000u);
  EXPECT_NE(t.text.find("\t\t\tcase " + long_name + ":\n"), std::string::npos);
  EXPECT_NE(t.text.find("\t\t\tcase OBJECT_1999_" + std::string(80, 'x') + ":\n"), std::string::npos);
  EXPECT_NE(t.text.find("while(obj_name != QE_CLOSE);"), std::string::npos);
}

}  // namespace
