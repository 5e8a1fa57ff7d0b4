// A generated resource library against a running server: a resource whose
// three files are in the library loads from it; one without its .hin does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/resources/resources.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"

extern "C" {
long qe_rs_load_from_lib(char*);
long qe_rs_share_from_lib(char*);
}

namespace {

TEST(LibGenServer, ResourcesLoadFromTheLibrary) {
  const std::string display = qe::test::unique_display("lg");
  qe::test::ServerGuard server(display);
  qe::test::AreaView ready;
  ASSERT_TRUE(ready.open(display));
  setenv("QEDISPLAY", display.c_str(), 1);
  std::string program = "libgentest";
  std::vector<char*> argv = {program.data(), nullptr};
  ASSERT_GE(qe_init_appl(1, argv.data()), 1);

  std::string form = "form", half = "half", none = "none";
  const long id = qe_rs_load_from_lib(form.data());
  EXPECT_GE(id, 0);
  EXPECT_EQ(qe_rs_load_from_lib(half.data()), -1);
  EXPECT_EQ(qe_rs_share_from_lib(none.data()), -1);
  if (id >= 0) {
    EXPECT_EQ(qe_rs_free(int(id)), 1);
  }

  qe_deinit_appl();
  qe::reset_rsc_state();
  unsetenv("QEDISPLAY");
}

}  // namespace
