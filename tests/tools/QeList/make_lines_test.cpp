#include "tools/QeList/make_lines.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

// The list's inline colour control: 5, '0' + attribute, '0' + colour, '/'.
std::string ctrl(int attribute, int colour) {
  return std::string{'\x05', char('0' + attribute), char('0' + colour), '/'};
}
std::string col(int colour) { return ctrl(-1, colour); }

// One build's output in order: the state runs on from line to line.
TEST(FormatMakeLine, BuildOutputWithCarriedState) {
  struct Step {
    std::string in;
    std::string out;
    long errors;
    long warnings;
  };
  const Step steps[] = {
      {"x.c: In function 'main':", ctrl(2, 0) + "x.c: In function 'main':", 0, 0},
      {"x.c:12: warning: unused x", "12:    " + col(4) + " warning: unused x", 0, 1},
      {"x.c:12: warning: other", "12:    " + col(4) + " warning: other", 0, 1},
      {"x.c:13: warning: third", "13:    " + col(4) + " warning: third", 0, 2},
      {"make: *** [all] Error 1", col(9) + "make: *** [all] Error 1", 1, 2},
      {"x.h:3: missing", "x.h: " + col(1) + ": missing", 2, 2},
      {"x.c:7: undefined reference to `foo'", ctrl(2, 0) + "x.c" + col(1) + " undefined reference to `foo'", 3, 2},
      {"In file included from y.h:1,", ctrl(2, 0) + "In file included from y.h:1,", 3, 2},
      {"                 from z.c:2:", "                 from z.c:2:", 3, 2},
      {"y.h:1: warning: w", "y.h:" + col(4) + " warning: w", 3, 3},
      {"y.h:2: error: e", "y.h:2: error: e", 3, 3},
      {"x.c: At top level:", ctrl(2, 0) + "x.c: At top level:", 3, 3},
      {"x.c:(.text+0x5): undefined reference to `bar'", ctrl(0, 1) + "x.c:(.text+0x5): undefined reference to `bar'", 4, 3},
      {"          from a.c", "from a.c", 4, 3},
      {"x.c:12:5: error: bad", "12:    " + col(1) + "5: error: bad", 4, 3},
      {"make: *** No rule to make target 'q'.  Stop.", ctrl(0, 1) + "make: *** No rule to make target 'q'.  Stop.", 5, 3},
      {"ld: cannot find -lq: No such file or directory", ctrl(0, 1) + "ld: cannot find -lq: No such file or directory", 6, 3},
      {"gcc -c x.c", "gcc -c x.c", 6, 3},
  };
  MakeState st;
  for (const Step& s : steps) {
    EXPECT_EQ(format_make_line(st, s.in), s.out) << s.in;
    EXPECT_EQ(st.errors, s.errors) << s.in;
    EXPECT_EQ(st.warnings, s.warnings) << s.in;
  }
}

TEST(FormatMakeLine, HostileLinesStayOrdinary) {
  MakeState st;
  const std::string digits = "x.c:" + std::string(100, '7') + ": warning: w";
  EXPECT_EQ(format_make_line(st, digits), digits);
  const std::string name(10000, 'n');
  const std::string out = format_make_line(st, name + ".c:4: warning: w");
  EXPECT_EQ(out, "4:    " + col(4) + " warning: w");
  EXPECT_EQ(format_make_line(st, ".c:"), ".c:");
  EXPECT_EQ(format_make_line(st, ""), "");
  EXPECT_EQ(st.errors, 0);
}

TEST(LabelLine, ColourZeroIsBold) {
  EXPECT_EQ(label_line(0, "Make done"), ctrl(2, 0) + "Make done");
  EXPECT_EQ(label_line(9, "x"), col(9) + "x");
}

}  // namespace
}  // namespace qe
