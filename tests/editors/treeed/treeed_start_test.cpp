// The window editor's command line, usage and record arithmetic.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_options.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;

namespace {

Options parse(std::vector<const char*> args) { return parse_options(static_cast<int>(args.size()), args.data()); }

const char kUsage[] =
    "\n"
    "\n"
    "QeTreeEd\n"
    "version        Version 7.4.06 Rev 45\n"
    "date           03. 11. 2021\n"
    "function:      edit a formular\n"
    "               program can only be used with QeResEd\n";

// Runs the program serverless; its exit code and what it wrote to stderr.
std::pair<int, std::string> run_editor(const std::vector<std::string>& args) {
  qe::test::TempDir dir;
  std::string err = dir.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string exe = std::string(QE_BINARY_DIR) + "/bin/QeTreeEd";
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = qe::test::wait_child(pid, 20000);
  auto bytes = qe::test::read_file(err);
  return {qe::test::exit_code(status), std::string(bytes.begin(), bytes.end())};
}

}  // namespace

TEST(TreeEdUsage, ShortCommandLinesAndQuestionMarkPrintTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"QeTreeEd", "-?"},
      {"QeTreeEd", "a", "b", "c"},
      {"-?", "-pfad=1", "-b=0", "-d=-1", "-typ=0", "-p=1", "-l=0"},  // argv[0] counts too
      {"QeTreeEd", "-pfad=1", "-b=0", "-d=-1", "-typ=0", "-p=1", "-l=0", "-?"},
  };
  for (const auto& args : cases) {
    auto [code, err] = run_editor(args);
    EXPECT_EQ(code, 1) << args[1];
    EXPECT_EQ(err, kUsage) << args[1];
  }
}

TEST(TreeEdUsage, SevenEntriesStartEvenWithOptionsMissing) {
  const char* seven[] = {"QeTreeEd", "a", "b", "c", "d", "e", "f"};
  EXPECT_FALSE(wants_usage(7, seven));
  EXPECT_TRUE(wants_usage(6, seven));
  EXPECT_TRUE(wants_usage(1, seven));
}

TEST(TreeEdOptions, ValuesAndDefaults) {
  Options none = parse({"QeTreeEd", "x"});
  EXPECT_EQ(none.resource, -1);
  EXPECT_EQ(none.tree, -1);
  EXPECT_EQ(none.delete_icon, -1);
  EXPECT_EQ(none.kind, 0);
  EXPECT_FALSE(none.single_object());
  EXPECT_FALSE(none.has_xml || none.has_panel_width || none.no_exchange);

  Options o = parse({"QeTreeEd", "-pfad=7", "-b=3", "-d=-12", "-typ=4", "-p=4711", "-l=2", "-x=800", "-y=480",
                     "-ne", "-hmi=\"Plant\""});
  EXPECT_EQ(o.resource, 7);
  EXPECT_EQ(o.tree, 3);
  EXPECT_EQ(o.delete_icon, -12);
  EXPECT_EQ(o.kind, 4);
  EXPECT_EQ(o.designer, 4711);
  EXPECT_EQ(o.language, 2);
  EXPECT_EQ(o.panel_width, 800);
  EXPECT_EQ(o.panel_height, 480);
  EXPECT_TRUE(o.no_exchange);
  EXPECT_EQ(o.hmi, "Plant");
}

TEST(TreeEdOptions, QuotesNumbersAndPrecedence) {
  struct Case {
    std::vector<const char*> args;
    std::string xml;
    int32_t tree, object, width;
  } cases[] = {
      {{"QeTreeEd", "-xml=\"/t/a b.xml\""}, "/t/a b.xml", -1, -1, 0},
      {{"QeTreeEd", "-xml=/t/x\""}, "/t/x", -1, -1, 0},      // a trailing quote alone is cut too
      {{"QeTreeEd", "-xml=\""}, "", -1, -1, 0},
      {{"QeTreeEd", "-b=1", "-b=2"}, "", 2, -1, 0},          // the later wins
      {{"-b=5", "x"}, "", 5, -1, 0},                          // argv[0] is scanned
      {{"-o=5", "-o=6", "-o=7"}, "", -1, 6, 0},               // "-o=" from argv[1], the first
      {{"QeTreeEd", "-x=abc"}, "", -1, -1, 0},                 // garbage reads as 0
      {{"QeTreeEd", "-x=4294967301"}, "", -1, -1, 5},          // 32 bits of the long
      {{"QeTreeEd", "-xml=a", "-x=9"}, "a", -1, -1, 9},        // "-x=" is not "-xml="
  };
  for (const Case& c : cases) {
    Options o = parse(c.args);
    EXPECT_EQ(o.xml, c.xml) << c.args[1];
    EXPECT_EQ(o.tree, c.tree) << c.args[1];
    EXPECT_EQ(o.object, c.object) << c.args[1];
    EXPECT_EQ(o.panel_width, c.width) << c.args[1];
  }
  EXPECT_FALSE(parse({"QeTreeEd", "-o=-1"}).single_object());
  EXPECT_TRUE(parse({"QeTreeEd", "-o=0"}).single_object());
  EXPECT_EQ(parse({"QeTreeEd", "-pfad=3", "-p=9"}).resource, 3);
  EXPECT_EQ(parse({"QeTreeEd", "-pfad=3", "-p=9"}).designer, 9);
}

TEST(TreeEdGeometry, SnapRoundsHalvesTowardsZero) {
  struct { int32_t v, grid, want; } cases[] = {
      {13, 8, 16}, {11, 8, 8}, {12, 8, 8}, {-13, 8, -16}, {-11, 8, -8}, {0, 8, 0},
      {15, 10, 10}, {16, 10, 20}, {7, 1, 7}, {7, 0, 7}, {-7, -3, -7}, {3, 4, 4}, {2, 4, 0},
      {INT32_MAX, 8, INT32_MAX - 7}, {INT32_MIN, 8, INT32_MIN},
  };
  for (auto c : cases) EXPECT_EQ(snap(c.v, c.grid), c.want) << c.v << " grid " << c.grid;
}

TEST(TreeEdGeometry, AutoSizeFitsTextsAndEditFields) {
  Object text{};
  text.x = 20, text.y = 30, text.design = 0xFF, text.attr = 0x3;
  auto_size(text, 3, 10, 20, false);
  EXPECT_EQ(text.x, 16);
  EXPECT_EQ(text.y, 26);
  EXPECT_EQ(text.width, 50);
  EXPECT_EQ(text.height, 28);
  EXPECT_EQ(text.attr, 0x1u);
  EXPECT_EQ(text.design, 0xFF);

  Object edit{};
  edit.design = 0xFF;
  auto_size(edit, 0, 6, 6, true);
  EXPECT_EQ(edit.width, 12);
  EXPECT_EQ(edit.height, 16);
  EXPECT_EQ(edit.design, 12);
}

TEST(TreeEdGeometry, DialogCasesAndDeleteIconElements) {
  struct { int typ; bool single; int want; } cases[] = {
      {0, false, 0}, {24, false, 0}, {1, false, 1}, {19, false, 2}, {35, false, 3}, {32, false, 4},
      {15, false, 5}, {16, false, 14}, {16, true, 6}, {20, false, 7}, {21, false, 8}, {30, false, 9},
      {25, false, 10}, {26, false, 11}, {33, false, 12}, {36, false, 13}, {13, false, 14}, {31, false, 14},
      {37, false, 14}, {-1, false, 14},
  };
  for (auto c : cases) EXPECT_EQ(dialog_case(c.typ, c.single), c.want) << c.typ;

  struct { int code, bit; } elements[] = {{-19, 0x2000}, {-18, 0x10}, {-16, 0xE00}, {-11, 0xE00}, {-13, 0x1C0},
                                          {-10, 0x20}, {-9, 0x4}, {-8, 0x2}, {-7, 0}, {5, 0}};
  for (auto e : elements) EXPECT_EQ(element_of_event(e.code), e.bit) << e.code;
}

TEST(TreeEdGeometry, ObjectDiffersIgnoresMarksAndFieldsTheTypeHasNot) {
  auto make = [](int typ) {
    Object o{};
    o.typ = static_cast<int16_t>(typ);
    o.x = 10, o.y = 10, o.width = 40, o.height = 20;
    return o;
  };
  struct Case {
    const char* what;
    int typ;
    void (*change)(Object&);
    bool differs;
  } cases[] = {
      {"marks", 1, [](Object& o) { o.attr |= 0xC0000000u, o.stat |= 0x10, o.handle |= 0x400; }, false},
      {"button position", 2, [](Object& o) { o.position = 3; }, true},
      {"text position", 1, [](Object& o) { o.position = 3; }, false},
      {"text geometry", 1, [](Object& o) { o.x = 11; }, true},
      {"menu geometry", 15, [](Object& o) { o.width = 99; }, false},
      {"menu handle", 15, [](Object& o) { o.handle = 1; }, true},
      {"window moved", 13, [](Object& o) { o.x = 99; }, true},
      {"window sized", 13, [](Object& o) { o.height = 99; }, true},
      {"list container", 6, [](Object& o) { o.refer_to_obj = 4; }, false},
      {"text container", 1, [](Object& o) { o.refer_to_obj = 4; }, true},
      {"text ext data", 1, [](Object& o) { o.ext_data[7] = 1; }, true},
      {"table elements", 32, [](Object& o) { o.elements = 1; }, false},
      {"text colour", 1, [](Object& o) { o.color = 2; }, true},
      {"text value", 1, [](Object& o) { o.v_pos = 2; }, false},
  };
  for (const Case& c : cases) {
    Object a = make(c.typ), b = a;
    c.change(b);
    EXPECT_EQ(object_differs(a, b), c.differs) << c.what;
  }
  // A window placed by the server (0x202) may move without counting.
  Object w = make(13);
  w.attr = 0x2;
  Object moved = w;
  moved.x = 300;
  EXPECT_FALSE(object_differs(w, moved));
}
