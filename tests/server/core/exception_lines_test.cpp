// The request lines of the crash report: the task, the resource by its name
// and the call.
#include <gtest/gtest.h>

#include <string>

#include "server/core/command_table.h"
#include "server/core/exception_report.h"
#include "tests/server/objects/object_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class ExceptionLines : public ObjectModel {
 protected:
  void TearDown() override {
    current_call() = Call{};
    ObjectModel::TearDown();
  }
};

TEST_F(ExceptionLines, TheResourceIsNamedAndTheCallListed) {
  const int32_t n = make_rsc("panels/pump");
  ASSERT_GE(n, 0);
  Call& c = current_call();
  c.command = 52, c.task = 1, c.resource = n, c.count = 3;
  c.arg[0] = 1, c.arg[1] = 2, c.arg[2] = 3;
  const std::string lines = exception_call_lines();
  EXPECT_NE(lines.find("Task: Client1\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Resource: panels/pump\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("(1,2,3)\n"), std::string::npos) << lines;
}

TEST_F(ExceptionLines, NoResourceLineWithoutOne) {
  Call& c = current_call();
  c.command = 52, c.task = 1, c.resource = -1, c.count = 0;
  EXPECT_EQ(exception_call_lines().find("Resource:"), std::string::npos);
  c.command = -1;
  EXPECT_EQ(exception_call_lines(), "");
}

}  // namespace
