// QeWrite as a program: the usage text needs no server.
#include <gtest/gtest.h>

#include "tests/server/server_support.h"

namespace {

TEST(WriteProgram, UsagePrintsLineByLineAndEndsWithZero) {
  // No server runs on this display: the lines go to the program's own output.
  const auto r = qe::test::run_capture({QE_BINARY_DIR "/bin/QeWrite", "a.txt", "-?"},
                                       {{"QEDISPLAY", "qewrite_usage_" + std::to_string(getpid())}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The channel writes whole lines; version and date are the program's own.
  size_t at = 0;
  for (const char* part : {"\n\nQeWrite <path> [opt]\n", "\nfunction:               edit a file\nOptions:\n",
                           "      -m=<name>         edit datamodul\n", "      -f=<\"search\">   search_string in quotes\n",
                           "      -rs=<pid>         signal to <pid> when terminating\n"}) {
    const size_t found = r.output.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\nin:\n" << r.output;
    at = found;
  }
}

}  // namespace
