#include "library/connection/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> args;
};

TEST(CmdToArgv, SplitsAsTheEntryStubDoes) {
  const SplitCase cases[] = {
      {"-a \"b c\" -x=\"d e\"", {"-a", "b c", "-x=\"d e\""}},
      {"  one\ttwo\r\nthree  ", {"one", "two", "three"}},
      {"", {}},
      {"\"unterminated quote", {"unterminated quote"}},
      {"\"\" x", {"", "x"}},
      {"a\"b c\"d", {"a\"b c\"d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(qe::split_arguments(c.line), c.args) << c.line;
}

TEST(CmdToArgv, TaskNameIsTheLowerCasedBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Apps\\Tool.Test.exe", "tool"},
      {"/opt/x/Tool.Test", "tool"},
      {"Sarvint9", "sarvint9"},
      {"/a/very/long/path/that/runs/well/past/eighty/characters/of/text/before/it/ends/QeLinkC.bin", "qelinkc"},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(qe::task_name_of(file), name) << file;
}

TEST(CmdToArgv, FillsArgvAndClearsTheRest) {
  char* argv[QE_MAX_ARGS];
  int argc = qe::command_line_to_argv("-a \"b c\"", "/opt/x/Tool.Test", argv);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[0], "tool");
  EXPECT_STREQ(argv[1], "-a");
  EXPECT_STREQ(argv[2], "b c");
  for (int k = 3; k < QE_MAX_ARGS; ++k) EXPECT_EQ(argv[k], nullptr);
}

TEST(CmdToArgv, TakesAtMost63Arguments) {
  std::string line;
  for (int i = 0; i < 80; ++i) line += "x" + std::to_string(i) + " ";
  char* argv[QE_MAX_ARGS];
  EXPECT_EQ(qe::command_line_to_argv(line.c_str(), "p", argv), QE_MAX_ARGS);
  EXPECT_STREQ(argv[63], "x62");
}

TEST(CmdToArgv, NamesTheRunningProgram) {
  char* argv[QE_MAX_ARGS];
  ASSERT_EQ(cmdToArgv("-e", argv), 2);
  EXPECT_STREQ(argv[0], "cmdline_test");
}

}  // namespace
